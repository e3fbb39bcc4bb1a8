// The main window: start-up, the device grid, the list refresh with the
// selection kept, and the wait for device-change notifications.
#include "setup/SetupF.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <exception>
#include <vector>

#include "setup/FormRules.h"

namespace {

constexpr UINT WM_REPORT_DRAW_ERROR = WM_APP + 1;
constexpr const char* RestartTimeoutText =
    "Device doesn't restart after 10 seconds, you probably have some problem in your system like running Setup "
    "without Admin rights or you run Setup from a folder without Helper module (KIVA64.EXE) on x64 system "
    "(possibly from archive directly without unzipping?) or AV is preventing executing of Helper module or "
    "something holds this device opened (uses it). You can try to disconnect and then reconnect device or reboot "
    "system.";

COLORREF ToColorRef(uint32_t colour) { return static_cast<COLORREF>(colour & 0xFFFFFF); }

}  // namespace

int FindDeviceIndex(const TDeviceList& devices, const std::string& instanceId) {
  std::vector<std::string> ids;
  for (int i = 0; i < devices.Count(); ++i) ids.push_back(devices.GetDevice(i)->InstanceId);
  return FindDeviceRow(ids, instanceId);
}

void TfrmSetup::Register(HINSTANCE instance) {
  WNDCLASSA form{};
  form.lpfnWndProc = ObjectWindowProc<TfrmSetup>;
  form.hInstance = instance;
  form.hIcon = LoadIconA(instance, "MAINICON");
  form.hCursor = LoadCursor(nullptr, IDC_ARROW);
  form.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  form.lpszClassName = FormClassName;
  RegisterClassA(&form);
}

TfrmSetup::TfrmSetup(HINSTANCE instance, int argc, char** argv) : FInstance(instance) {
  if (argc > 1) FFilterArg = argv[1];
  FLogoArgPresent = argc > 2;
  if (FLogoArgPresent) FLogoArg = argv[2];
  CreateWindowExA(WS_EX_CONTROLPARENT, FormClassName, FormCaption, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                  CW_USEDEFAULT, CW_USEDEFAULT, 968, 507, nullptr, nullptr, instance, this);
}

TfrmSetup::~TfrmSetup() {
  if (FHandle) DestroyWindow(FHandle);
  for (HGDIOBJ object : {static_cast<HGDIOBJ>(FFont), static_cast<HGDIOBJ>(FMemoFont),
                         static_cast<HGDIOBJ>(FLogoBitmap)})
    if (object) DeleteObject(object);
}

void TfrmSetup::Show(int showCommand) {
  Guard([&] { FormShow(); });
  // Placed once FormShow has given the window its final size.
  CentreOnWorkArea();
  ShowWindow(FHandle, showCommand);
  UpdateWindow(FHandle);
}

LRESULT TfrmSetup::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      CreateControls();
      Guard([&] { FormCreate(); });
      return 0;
    case WM_SIZE: AlignPanels(); return 0;
    // The form's font, which its controls and the grid are given.
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FFont);
    case WM_COMMAND:
      // Escape arrives as IDCANCEL without a control: the Cancel button's press.
      if (!lParam && LOWORD(wParam) == IDCANCEL) {
        Guard([&] { btnCloseClick(); });
        return 0;
      }
      Command(reinterpret_cast<HWND>(lParam), HIWORD(wParam));
      return 0;
    case WM_CTLCOLORSTATIC:
      // Labels and the read-only memo on the face colour.
      SetBkColor(reinterpret_cast<HDC>(wParam), GetSysColor(COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    case WM_DEVICECHANGE: Guard([&] { WMDeviceChange(); }); return TRUE;
    case WM_TIMER:
      if (wParam == tmrDeviceChange->Id()) Guard([&] { tmrDeviceChangeTimer(); });
      return 0;
    case WM_REPORT_DRAW_ERROR: ReportDrawErrors(); return 0;
    case WM_DPICHANGED: {
      const auto* suggested = reinterpret_cast<const RECT*>(lParam);
      SetWindowPos(FHandle, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                   suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    }
    case WM_CLOSE: DestroyWindow(FHandle); return 0;
    case WM_DESTROY:
      FormDestroy();
      PostQuitMessage(0);
      return 0;
    case WM_NCDESTROY: {
      HWND window = FHandle;
      FHandle = nullptr;
      return DefWindowProcA(window, message, wParam, lParam);
    }
    default: return DefWindowProcA(FHandle, message, wParam, lParam);
  }
}

void TfrmSetup::Command(HWND control, WORD code) {
  if (code == BN_CLICKED) {
    if (control == cbFilter) return RunDeviceAction(&TfrmSetup::cbFilterClick);
    if (control == btnInstall) return Guard([&] { btnInstallClick(); });
    if (control == btnApply) return RunDeviceAction(&TfrmSetup::btnApplyClick);
    if (control == btnCopyID) return Guard([&] { btnCopyIDClick(); });
    if (control == btnAbout) return Guard([&] { btnAboutClick(); });
    if (control == imgLogo) return Guard([&] { imgLogoClick(); });
    if (control == btnClose) return Guard([&] { btnCloseClick(); });
  }
  if (code == CBN_SELCHANGE && control == cbDevices) return Guard([&] { cbDevicesClick(); });
  if (code == CBN_SELCHANGE && control == cbRate) return RunDeviceAction(&TfrmSetup::cbRateClick);
}

void TfrmSetup::Guard(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e.what());
  }
}

// The default exception report: the message, ended with a period, in a
// stop box captioned with the application's title.
void TfrmSetup::ShowException(const std::string& message) {
  std::string text = message;
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += ".";
  MessageBoxA(FHandle, text.c_str(), ApplicationTitle, MB_OK | MB_ICONERROR);
}

void TfrmSetup::FormCreate() {
  FDevices = TDeviceList::CreateEmpty();
  dgDevices.SetColWidths(std::vector<int>(DesignColumnWidths, DesignColumnWidths + GridColumnCount));
  dgDevices.OnDrawCell = [this](HDC canvas, int col, int row, const RECT& rect, const TGridDrawState& state) {
    dgDevicesDrawCell(canvas, col, row, rect, state);
  };
  dgDevices.OnSelectCell = [this](int col, int row, bool& canSelect) {
    const uint32_t listsBuilt = FListsBuilt;
    Guard([&] { dgDevicesSelectCell(col, row, canSelect); });
    // A refresh under the selection's error box has placed the current row
    // in the new list and shown its device: the row asked for was one of
    // the old list, so the cursor stays where the refresh put it.
    if (FListsBuilt != listsBuilt) canSelect = false;
  };
  dgDevices.OnDrawError = [this](const std::string& message) { dgDevicesDrawError(message); };
  ComboAdd(cbRate, RateLabels[0]);
  for (const char* name : FilterNames) ComboAdd(cbDevices, name);
  ComboSetItemIndex(cbDevices, FilterChoiceFromArg(FFilterArg));
  SendMessageA(cbDevices, CB_SETMINVISIBLE, DeviceFilterCount, 0);
  RefreshDeviceList();
  ReadWindowsVersion();
  FShowLogo = ShowLogoFromArg(FLogoArgPresent, FLogoArg, FWin81OrLater);
}

void TfrmSetup::ReadWindowsVersion() {
  OSVERSIONINFOA info{};
  static_assert(sizeof info == 148);
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExA(&info)) return;
#pragma GCC diagnostic pop
  FOsMajor = info.dwMajorVersion;
  FOsMinor = info.dwMinorVersion;
  if (info.dwPlatformId != VER_PLATFORM_WIN32_NT) return;
  if (info.dwMajorVersion >= 6) {
    // The version query answers 6.2 to programs that declare no supported
    // systems; the shared user data page always holds the true version.
    FOsMajor = *reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(0x7FFE026C));
    FOsMinor = *reinterpret_cast<const volatile uint32_t*>(static_cast<uintptr_t>(0x7FFE0270));
  }
  FWin81OrLater = IsWin81OrLater(FOsMajor, FOsMinor);
}

void TfrmSetup::FormDestroy() { FDevices.reset(); }

int TfrmSetup::GetSelectedRow() const { return dgDevices.Row() - dgDevices.FixedRows(); }

void TfrmSetup::SelectRow(int row) {
  if (dgDevices.Row() != row + dgDevices.FixedRows()) dgDevices.MoveCurrent(dgDevices.Col(), row + dgDevices.FixedRows());
}

TDevice* TfrmSetup::DeviceAt(int row) const { return FDevices->GetDevice(row); }

TDevice* TfrmSetup::GetSelectedDevice() const { return DeviceAt(GetSelectedRow()); }

void TfrmSetup::UpdateDeviceControls() {
  const bool idle = !FWait.TimerEnabled();
  EnableWindow(dgDevices.Handle(), idle && FDeviceCount > 0);
  for (HWND control : {cbFilter, cbRate, btnApply, btnCopyID}) EnableWindow(control, idle && FDeviceShown);
}

void TfrmSetup::ShowDeviceSettings(int row) {
  if (row >= FDeviceCount) return;
  FDeviceShown = false;
  try {
    TDevice* device = DeviceAt(row);
    TUpdating updating(FUpdating);
    SetChecked(cbFilter, device->HasPollFilter());
    ComboClear(cbRate);
    ComboAddAll(cbRate, RateItems(device->IsHighSpeed(), device->IsLowSpeed()));
    ComboSetItemIndex(cbRate, static_cast<int>(device->GetRateIndex()));
    FDeviceShown = true;
  } catch (...) {
    ClearDeviceSettings();
    UpdateDeviceControls();
    throw;
  }
  UpdateDeviceControls();
}

void TfrmSetup::ClearDeviceSettings() {
  TUpdating updating(FUpdating);
  SetChecked(cbFilter, false);
  ComboSetItemIndex(cbRate, 0);
}

void TfrmSetup::ApplyTimer() {
  tmrDeviceChange->Set(FWait.TimerEnabled(), FWait.Interval());
  UpdateDeviceControls();
}

void TfrmSetup::RefreshDeviceList() {
  if (FInDeviceAction) {
    // Due under a box: the list the action holds may be out of date, even
    // when the change that made it due came before the action began.
    FRefreshPending = true;
    FChangedInAction = true;
    return;
  }
  if (FDeviceCount > 0) FSelectedId = GetSelectedDevice()->InstanceId;
  ++FListsBuilt;
  FDevices.reset();
  FDeviceCount = 0;
  FDeviceShown = false;
  FWait.Refreshed();
  FDrawErrorsSeen.clear();
  try {
    FDevices = std::make_unique<TDeviceList>(ComboItemIndex(cbDevices));
  } catch (...) {
    // Enumeration fails while devices come and go: try again shortly.
    FDevices = TDeviceList::CreateEmpty();
    FWait.EnumerationFailed();
  }
  ApplyTimer();
  FDeviceCount = FDevices->Count();
  dgDevices.SetRowCount(dgDevices.FixedRows() + (FDeviceCount > 0 ? FDeviceCount : 1));
  if (FDeviceCount == 0) {
    ClearDeviceSettings();
  } else {
    const int row = FindDeviceIndex(*FDevices, FSelectedId);
    // A row the cursor moves to shows its settings on the way; a selection
    // that fails is reported and the list stands.
    if (row >= 0 && row != GetSelectedRow())
      SelectRow(row);
    else
      Guard([&] { ShowDeviceSettings(GetSelectedRow()); });
  }
  UpdateDeviceControls();
  dgDevices.Repaint();
}

void TfrmSetup::dgDevicesSelectCell(int col, int row, bool& canSelect) {
  (void)col;
  const int index = row - dgDevices.FixedRows();
  if (index < 0) {
    canSelect = false;
    return;
  }
  ShowDeviceSettings(index);
}

void TfrmSetup::dgDevicesDrawCell(HDC canvas, int col, int row, const RECT& rect, const TGridDrawState& state) {
  const int index = row - dgDevices.FixedRows();
  std::string text;
  if (index < 0) {
    text = ColumnHeaders[col];
  } else {
    if (index >= FDeviceCount) return;
    TDevice& device = *DeviceAt(index);
    text = GridCellText(col, device);
    if (!state.Selected && !state.Focused) {
      const uint32_t colour = GridRowColour(device);
      HBRUSH brush = colour == NormalRowColour ? nullptr : CreateSolidBrush(ToColorRef(colour));
      FillRect(canvas, &rect, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
      if (brush) DeleteObject(brush);
    }
  }
  ExtTextOutA(canvas, rect.left + CellTextMargin, rect.top + CellTextMargin, ETO_CLIPPED, &rect, text.c_str(),
              static_cast<UINT>(text.size()), nullptr);
}

// Each message reported once per device list, after the paint: a box shown
// while the grid paints would be painted over and raised again on every
// repaint.
void TfrmSetup::dgDevicesDrawError(const std::string& message) {
  if (std::find(FDrawErrorsSeen.begin(), FDrawErrorsSeen.end(), message) != FDrawErrorsSeen.end()) return;
  FDrawErrorsSeen.push_back(message);
  FDrawErrorsToReport.push_back(message);
  if (!FDrawErrorPending) PostMessageA(FHandle, WM_REPORT_DRAW_ERROR, 0, 0);
  FDrawErrorPending = true;
}

// One box after the other; messages that come while a box is open join the
// queue.
void TfrmSetup::ReportDrawErrors() {
  while (!FDrawErrorsToReport.empty()) {
    const std::string message = FDrawErrorsToReport.front();
    FDrawErrorsToReport.pop_front();
    ShowException(message);
  }
  FDrawErrorPending = false;
}

void TfrmSetup::WMDeviceChange() {
  if (FInDeviceAction) FChangedInAction = true;
  FWait.Notification();
  ApplyTimer();
}

void TfrmSetup::tmrDeviceChangeTimer() {
  const TWaitAction action = FWait.TimerFired();
  ApplyTimer();
  if (action == TWaitAction::Refresh) {
    RefreshDeviceList();
    return;
  }
  MessageBoxA(FHandle, RestartTimeoutText, " Error!!!", MB_OK | MB_ICONERROR);
  // A change or a refresh while the box was open has had its say.
  UpdateDeviceControls();
}

void TfrmSetup::cbDevicesClick() { RefreshDeviceList(); }

void TfrmSetup::btnCloseClick() { SendMessageA(FHandle, WM_CLOSE, 0, 0); }

// The window's controls, their design layout, the panels' alignment, and
// the layout fixed when the window is first shown.
#include <algorithm>
#include <climits>
#include <initializer_list>
#include <numeric>
#include <stdexcept>

#include "setup/FormRules.h"
#include "setup/LibHelper.h"
#include "setup/PngImage.h"
#include "setup/SetupF.h"

namespace {

// These are design pixels. The head (38), grid (284), foot (38) and logo (120) stack to the 480
// design height. The logo image takes 300 of the 960 width and the memo the other 660.
constexpr int HeadHeight = 38, FootHeight = 38, LogoHeight = 120, ImageWidth = 300;
constexpr int FormDesignWidth = 960, FormDesignHeight = 480;

// Left, top, width and height in design pixels.
RECT Box(int left, int top, int width, int height) { return RECT{left, top, width, height}; }

// Ids are shared: all three panels get idPanel and both labels get idLabel. The ids after idPanel
// count up from 101.
enum TControlId : int {
  idCloseButton = IDCANCEL,  // Escape presses it
  idPanel = 100,
  idGrid,
  idDevices,
  idFilter,
  idRate,
  idInstall,
  idApply,
  idCopyId,
  idAbout,
  idLogo,
  idMemo,
  idLabel,
};

// GetDpiForWindow is looked up at run time. Where it exists, it gives this window's DPI;
// elsewhere, the vertical LOGPIXELSY of the window's DC is used.
int WindowPixelsPerInch(HWND window) {
  // Older systems lack it and report one resolution.
  const auto getDpi = SystemProc<decltype(&::GetDpiForWindow)>("user32.dll", "GetDpiForWindow");
  if (getDpi) return static_cast<int>(getDpi(window));
  HDC dc = GetDC(window);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(window, dc);
  return dpi;
}

// A negative height asks GDI for that character height in pixels rather than a cell height.
// Callers pass the scaled size negated.
HFONT CreateFormFont(int height) {
  return CreateFontA(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                     CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, "MS Sans Serif");
}

void SetClientSize(HWND window, int width, int height) {
  // AdjustWindowRectEx grows the wanted client rectangle by the frame the window's current styles
  // and extended styles give, with no menu. The outer size set from it therefore leaves exactly
  // width by height inside.
  RECT r{0, 0, width, height};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtrA(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrA(window, GWL_EXSTYLE)));
  SetWindowPos(window, nullptr, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
}

RECT ClientRect(HWND window) {
  RECT r;
  GetClientRect(window, &r);
  return r;
}

RECT BoundsInParent(HWND control) {
  RECT r;
  GetWindowRect(control, &r);
  // The RECT is mapped as its two corner POINTs, from screen coordinates into the parent's client
  // coordinates.
  MapWindowPoints(nullptr, GetParent(control), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void SetWidth(HWND control, int width) {
  const RECT r = BoundsInParent(control);
  // SWP_NOMOVE keeps the position, and the height is taken from the current bounds, so only the
  // width changes.
  SetWindowPos(control, nullptr, 0, 0, width, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Controls of one row, left to right: one that its wider left neighbour
// would overlap moves right, and so do those after it.
void KeepRowClear(std::initializer_list<HWND> row) {
  // Starting at INT_MIN means the first control never moves. If cbFilter ends at 120 and cbRate
  // starts at 112, cbRate is moved to 120. Its right edge grows by 8 and becomes the edge the next
  // control is checked against. Controls that do not overlap keep their place.
  int right = INT_MIN;
  for (HWND control : row) {
    RECT r = BoundsInParent(control);
    if (r.left < right) {
      SetWindowPos(control, nullptr, right, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      r.right += right - r.left;
    }
    right = r.right;
  }
}

}  // namespace

void TfrmSetup::CreateControls() {
  // The DPI is read first, because both fonts and every Scale below depend on it.
  FLayout.PixelsPerInch = WindowPixelsPerInch(FHandle);
  FFont = CreateFormFont(-FLayout.Scale(11));
  FMemoFont = CreateFormFont(-FLayout.Scale(16));
  SendMessageA(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  FHints.Create(FHandle);
  // The client area gets the bare design size here. FormShow scales it when the DPI is above 96.
  SetClientSize(FHandle, FormDesignWidth, FormDesignHeight);
  const DWORD panel = WS_CLIPCHILDREN;
  pnlMain = CreateChild(PanelClassName, "", panel, FHandle, idPanel, Box(0, 0, 960, 480), FLayout, FFont);
  SetWindowLongPtrA(pnlMain, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  pnlHEAD = CreateChild(PanelClassName, "", panel, pnlMain, idPanel, Box(0, 0, 960, HeadHeight), FLayout, FFont);
  CreateHead();
  // The grid's rectangle is given as scaled edges, from the head's bottom at 38 down to 322, where
  // the foot starts.
  const RECT grid{0, FLayout.Scale(HeadHeight), FLayout.Scale(960), FLayout.Scale(HeadHeight + 284)};
  dgDevices.Create(pnlMain, idGrid, grid);
  SendMessageA(dgDevices.Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(FFont), FALSE);
  FHints.Add(dgDevices.Handle(), "Select device to process");
  pnlFOOT = CreateChild(PanelClassName, "", panel, pnlMain, idPanel, Box(0, 322, 960, FootHeight), FLayout, FFont);
  CreateFoot();
  pnlLogo = CreateChild(PanelClassName, "", panel, pnlMain, idPanel, Box(0, 360, 960, LogoHeight), FLayout, FFont);
  CreateLogoPanel();
  // WS_EX_CONTROLPARENT on the panels lets dialog navigation such as Tab reach the controls inside
  // them.
  for (HWND p : {pnlHEAD, pnlFOOT, pnlLogo}) SetWindowLongPtrA(p, GWL_EXSTYLE, WS_EX_CONTROLPARENT);
  // 102 design pixels is the distance from About's left edge (858) to the right edge of the 960
  // design width. AlignPanels places the button that far from the client's right edge, and
  // FormShow later recomputes the distance.
  FAboutRightMargin = FLayout.Scale(960 - 858);
  tmrDeviceChange = std::make_unique<TTimer>(FHandle, 1);
  AlignPanels();
}

void TfrmSetup::CreateHead() {
  cbDevices = CreateChild("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, pnlHEAD, idDevices,
                          Box(24, 8, 153, 200), FLayout, FFont);
  FHints.Add(cbDevices, "Pick filter for USB Devices");
  Label1 = CreateChild("STATIC", "Devices", SS_LEFT, pnlHEAD, idLabel, Box(184, 12, 39, 13), FLayout, FFont);
  btnAbout = CreateChild("BUTTON", "About", BS_PUSHBUTTON, pnlHEAD, idAbout, Box(858, 8, 90, 24), FLayout, FFont);
  FHints.Add(btnAbout, "About this software");
  // Sized to its text in the form's font, which may be wider than designed.
  SetWidth(Label1, TextWidth(Label1, FFont, GetCaption(Label1)));
}

void TfrmSetup::CreateFoot() {
  cbFilter = CreateChild("BUTTON", "Filter On Device", BS_AUTOCHECKBOX | WS_TABSTOP, pnlFOOT, idFilter,
                         Box(8, 11, 105, 17), FLayout, FFont);
  FHints.Add(cbFilter, "To (un)install POLLFLT filter on selected device (un)check this box.");
  cbRate = CreateChild("COMBOBOX", "", CBS_DROPDOWNLIST | WS_VSCROLL | WS_TABSTOP, pnlFOOT, idRate,
                       Box(112, 8, 89, 200), FLayout, FFont);
  FHints.Add(cbRate, "Pick desired rate");
  Label2 = CreateChild("STATIC", "Selected Rate", SS_LEFT, pnlFOOT, idLabel, Box(208, 12, 68, 13), FLayout, FFont);
  btnInstall = CreateChild("BUTTON", "Install Service", BS_PUSHBUTTON | WS_TABSTOP, pnlFOOT, idInstall,
                           Box(294, 8, 90, 24), FLayout, FFont);
  FHints.Add(btnInstall,
             "Copy driver files and install driver service (need POLLFLT.INF & POLLFLT_AS.INF to be in the "
             "program's folder).\rClick Right Mouse Button to uninstall service.");
  // The window passes itself as the subclass's reference data, so InstallButtonProc can reach the
  // form and catch right clicks.
  SetWindowSubclass(btnInstall, InstallButtonProc, 1, reinterpret_cast<DWORD_PTR>(this));
  btnApply = CreateChild("BUTTON", "Restart", BS_PUSHBUTTON | WS_TABSTOP, pnlFOOT, idApply, Box(400, 8, 90, 24),
                         FLayout, FFont);
  FHints.Add(btnApply, "Restart device so the registry changes take place.");
  btnCopyID = CreateChild("BUTTON", "Copy IDs", BS_PUSHBUTTON | WS_TABSTOP, pnlFOOT, idCopyId, Box(506, 8, 90, 24),
                          FLayout, FFont);
  FHints.Add(btnCopyID, "Copy Device And Controller IDs to Clipboard.");
  btnClose = CreateChild("BUTTON", "Close", BS_PUSHBUTTON | WS_TABSTOP, pnlFOOT, idCloseButton,
                         Box(612, 8, 90, 24), FLayout, FFont);
  FHints.Add(btnClose, "Close Form.");
  // The check box and the label sized to their text in the form's font
  // (the box's mark and a gap beside the check box's), the controls after
  // them moved right where they would overlap.
  SetWidth(cbFilter,
           TextWidth(cbFilter, FFont, GetCaption(cbFilter)) + GetSystemMetrics(SM_CXMENUCHECK) + FLayout.Scale(6));
  SetWidth(Label2, TextWidth(Label2, FFont, GetCaption(Label2)));
  // The controls are listed left to right, in the order KeepRowClear walks them, so widening
  // cbFilter and Label2 pushes everything after them.
  KeepRowClear({cbFilter, cbRate, Label2, btnInstall, btnApply, btnCopyID, btnClose});
}

void TfrmSetup::CreateLogoPanel() {
  imgLogo = CreateChild(ImageClassName, "", 0, pnlLogo, idLogo, Box(0, 0, ImageWidth, LogoHeight), FLayout, FFont);
  FHints.Add(imgLogo, "Visit Corvane");
  const std::string lines = std::string("The drivers for Microsoft Windows 8.1 and above signed by\r\nCorvane\r\n") +
                            SignerWebAddress;
  memLogo = CreateChild("EDIT", lines, ES_MULTILINE | ES_READONLY, pnlLogo, idMemo,
                        Box(ImageWidth, 0, 660, LogoHeight), FLayout, FMemoFont);
}

// The panels' alignment: head at the top, logo at the bottom, foot above
// it, the grid between; the About button keeps its distance to the right.
void TfrmSetup::AlignPanels() {
  // Until CreateControls has made the panels, there is nothing to place.
  if (!pnlMain) return;
  const RECT client = ClientRect(FHandle);
  const int w = client.right, h = client.bottom;
  MoveWindow(pnlMain, 0, 0, w, h, TRUE);
  const int head = FLayout.Scale(HeadHeight), foot = FLayout.Scale(FootHeight);
  // A hidden logo panel takes no height, so the foot then sits at the bottom. At 96 DPI with a
  // 480-pixel client: logo 360–480, foot 322–360, grid 38–322.
  const int logo = IsWindowVisible(pnlLogo) ? FLayout.Scale(LogoHeight) : 0;
  MoveWindow(pnlHEAD, 0, 0, w, head, TRUE);
  MoveWindow(pnlLogo, 0, h - logo, w, logo, TRUE);
  MoveWindow(pnlFOOT, 0, h - logo - foot, w, foot, TRUE);
  MoveWindow(dgDevices.Handle(), 0, head, w, std::max(0, h - logo - foot - head), TRUE);
  const RECT about = BoundsInParent(btnAbout);
  // About's left edge is put FAboutRightMargin from the right edge, so the button follows the
  // window's width while keeping its top and size.
  MoveWindow(btnAbout, w - FAboutRightMargin, about.top, about.right - about.left, about.bottom - about.top, TRUE);
  const int image = FLayout.Scale(ImageWidth);
  MoveWindow(imgLogo, 0, 0, image, logo, TRUE);
  MoveWindow(memLogo, image, 0, std::max(0, w - image), logo, TRUE);
}

static_assert(sizeof(MONITORINFO) == 40);

// Centred on the work area of the monitor the window opens on; one larger
// than the work area keeps its top-left corner on it.
void TfrmSetup::CentreOnWorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  // If the monitor's information cannot be read, the window stays where it is.
  if (!GetMonitorInfoA(MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST), &monitor)) return;
  const RECT& work = monitor.rcWork;
  RECT r;
  GetWindowRect(FHandle, &r);
  SetWindowPos(FHandle, nullptr, CentredStart(work.left, work.right - work.left, r.right - r.left),
               CentredStart(work.top, work.bottom - work.top, r.bottom - r.top), 0, 0,
               SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

int TfrmSetup::ScaleByDpi(int value) const { return ::ScaleByDpi(value, FLayout.PixelsPerInch); }

void TfrmSetup::FormShow() {
  RECT client = ClientRect(FHandle);
  // Only above 96 DPI are the client size, the grid's row height and the column widths scaled.
  if (FLayout.PixelsPerInch > 96) {
    SetClientSize(FHandle, ScaleByDpi(client.right), ScaleByDpi(client.bottom));
    dgDevices.SetDefaultRowHeight(ScaleByDpi(dgDevices.DefaultRowHeight()));
    for (int c = 0; c < dgDevices.ColCount(); ++c) dgDevices.SetColWidth(c, ScaleByDpi(dgDevices.ColWidth(c)));
  }
  // A column is at least as wide as the fixed texts it shows, in the
  // form's font, which may be wider than designed.
  for (int c = 0; c < dgDevices.ColCount(); ++c) {
    int widest = 0;
    for (const std::string& text : ColumnFixedTexts(c))
      widest = std::max(widest, TextWidth(dgDevices.Handle(), FFont, text) + 2 * CellTextMargin);
    if (widest > dgDevices.ColWidth(c)) dgDevices.SetColWidth(c, widest);
  }
  // Column 4 takes the rest: the last column ends at the client edge.
  dgDevices.SetColWidth(4, dgDevices.ColWidth(4) + dgDevices.ClientWidth() - dgDevices.ColumnsWidth());
  const RECT close = BoundsInParent(btnClose);
  // Close's right edge plus a margin equal to its height, offset by the foot's left. The window is
  // only ever widened to fit this, never narrowed.
  const int needed = BoundsInParent(pnlFOOT).left + close.right + (close.bottom - close.top);
  client = ClientRect(FHandle);
  if (client.right < needed) SetClientSize(FHandle, needed, client.bottom);
  const RECT about = BoundsInParent(btnAbout);
  // The margin becomes About's width plus 24 scaled pixels, so its right edge ends up 24 scaled
  // pixels from the client edge.
  FAboutRightMargin = (about.right - about.left) + ScaleByDpi(24);
  AlignPanels();
  // With the logo shown, the layout just aligned stands and only the bitmap is loaded.
  if (FShowLogo) {
    LoadLogo();
    return;
  }
  ShowWindow(pnlLogo, SW_HIDE);
  RECT outer;
  GetWindowRect(FHandle, &outer);
  // The outer height shrinks by the scaled logo height, and the second AlignPanels then gives the
  // foot the bottom.
  SetWindowPos(FHandle, nullptr, 0, 0, outer.right - outer.left, outer.bottom - outer.top - FLayout.Scale(LogoHeight),
               SWP_NOMOVE | SWP_NOZORDER);
  AlignPanels();
}

namespace {

static_assert(sizeof(BITMAPINFOHEADER) == 40);

// The picture over the panel's face colour, as the image control shows it.
HBITMAP BitmapOverFace(const TPngImage& image) {
  // The negative height makes the DIB top-down like Rgba's rows. At 32 bits per pixel the rows
  // need no padding, so pixel byte i in Rgba and in the DIB is the same index.
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = static_cast<LONG>(image.Width);
  info.bmiHeader.biHeight = -static_cast<LONG>(image.Height);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!bitmap) return nullptr;
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  const unsigned faceRgb[3] = {GetRValue(face), GetGValue(face), GetBValue(face)};
  auto* out = static_cast<uint8_t*>(bits);
  for (size_t i = 0; i < image.Rgba.size(); i += 4) {
    const unsigned alpha = image.Rgba[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Each channel is mixed with the face colour by alpha. Red 255 at alpha 128 over face 240
      // gives (255·128 + 240·127)/255 = 63120/255 = 247.
      const unsigned blended = (image.Rgba[i + static_cast<size_t>(c)] * alpha + faceRgb[c] * (255 - alpha)) / 255;
      // BI_RGB 32-bit pixels lie in memory as blue, green, red, so channel c goes to byte 2 − c.
      out[i + 2 - static_cast<size_t>(c)] = static_cast<uint8_t>(blended);
    }
    out[i + 3] = 0;
  }
  return bitmap;
}

}  // namespace

void TfrmSetup::LoadLogo() {
  // A missing or unloadable resource and an image DecodePng refuses both raise runtime_error with
  // the reason.
  HRSRC resource = FindResourceA(FInstance, "QXPNG", MAKEINTRESOURCEA(10));  // RT_RCDATA
  HGLOBAL loaded = resource ? LoadResource(FInstance, resource) : nullptr;
  const void* bytes = loaded ? LockResource(loaded) : nullptr;
  if (!bytes) throw std::runtime_error("Logo image resource not found");
  TPngImage image;
  const std::string error =
      DecodePng(static_cast<const uint8_t*>(bytes), SizeofResource(FInstance, resource), image);
  if (!error.empty()) throw std::runtime_error("Logo image: " + error);
  FLogoBitmap = BitmapOverFace(image);
  SetImageBitmap(imgLogo, FLogoBitmap);
}

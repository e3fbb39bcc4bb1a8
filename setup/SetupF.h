// Setup's main window: the device grid of the chosen filter, the controls
// that act on the selected device, the optional logo panel, and the wait for
// device-change notifications. Windows only; 8-bit text.
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "setup/DevInfo.h"
#include "setup/DeviceChangeWait.h"
#include "setup/DrawGrid.h"
#include "setup/WinControls.h"

constexpr const char* ApplicationTitle = "POLLFLT Setup";
constexpr const char* FormClassName = "TfrmSetup";
constexpr const char* FormCaption = "USB Devices Rate Setup";
// The web address of the firm that signs the drivers (logo and memo).
constexpr const char* SignerWebAddress = "https://corvane.example/";

// Set while the window itself sets the check box or the rate box, so that
// their handlers stand aside; cleared also when the setting raises.
class TUpdating {
 public:
  explicit TUpdating(bool& flag) : FFlag(flag) { FFlag = true; }
  ~TUpdating() { FFlag = false; }
  TUpdating(const TUpdating&) = delete;
  TUpdating& operator=(const TUpdating&) = delete;
 private:
  bool& FFlag;
};

class TfrmSetup {
 public:
  // Creates the window (FormCreate runs) from the two command-line arguments.
  TfrmSetup(HINSTANCE instance, int argc, char** argv);
  ~TfrmSetup();
  TfrmSetup(const TfrmSetup&) = delete;
  TfrmSetup& operator=(const TfrmSetup&) = delete;

  static void Register(HINSTANCE instance);
  HWND Handle() const { return FHandle; }
  // Shows the window (FormShow runs first).
  void Show(int showCommand);

  void Attach(HWND window) { FHandle = window; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void CreateControls();
  void CreateHead();
  void CreateFoot();
  void CreateLogoPanel();
  void AlignPanels();
  void CentreOnWorkArea();
  void Command(HWND control, WORD code);
  // Runs a handler; an exception reaches the default exception report.
  void Guard(const std::function<void()>& handler);
  void ShowException(const std::string& message);

  // --- Main window
  void FormCreate();
  void FormShow();
  void FormDestroy();
  void ReadWindowsVersion();
  int GetSelectedRow() const;
  void SelectRow(int row);
  TDevice* DeviceAt(int row) const;
  TDevice* GetSelectedDevice() const;
  // The device controls are enabled exactly when a device is selected and
  // no device-change wait runs; the grid, to choose another row, whenever
  // it lists devices and no wait runs.
  void UpdateDeviceControls();
  // Fills the check box and the rate box for that row's device, which is
  // then the selected one; when its settings cannot be read none is, the
  // boxes are cleared and the exception goes on.
  void ShowDeviceSettings(int row);
  void ClearDeviceSettings();
  void RefreshDeviceList();
  int ScaleByDpi(int value) const;
  // The wait's timer as the wait says, and the controls that follow it.
  void ApplyTimer();
  void WMDeviceChange();
  void cbDevicesClick();
  void dgDevicesDrawCell(HDC canvas, int col, int row, const RECT& rect, const TGridDrawState& state);
  void dgDevicesSelectCell(int col, int row, bool& canSelect);
  void dgDevicesDrawError(const std::string& message);
  void ReportDrawErrors();
  void btnCloseClick();
  void tmrDeviceChangeTimer();
  void LoadLogo();

  // --- Device actions
  // A device action and its boxes as one busy span: a refresh asked for
  // meanwhile runs once when the action ends, so the device the action
  // holds stays alive through its boxes.
  void RunDeviceAction(void (TfrmSetup::*action)());
  // A question about the device an action works on: false when the user
  // declined or the device is gone; else `device` is the one to go on with.
  bool AskAboutDevice(TDevice*& device, const std::string& text, bool warning, bool defaultYes);
  // After a box: when devices changed meanwhile, the device found again by
  // its instance id in a fresh list; false, said in a box, when it is gone.
  bool FindActionDeviceAgain(TDevice*& device);
  void cbFilterClick();
  bool FilterChecksPass(TDevice*& device);
  bool ExplainLoadError();
  std::string LastErrorText() const;
  void cbRateClick();
  void btnInstallClick();
  void btnInstallMouseUp();
  void btnApplyClick();
  void UncheckFilter();
  void StartFromProgramFolder(const char* verb, const std::string& file, const std::string& parameters);

  // --- Copy IDs and About
  void btnCopyIDClick();
  void btnAboutClick();
  void imgLogoClick();

  static LRESULT CALLBACK InstallButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                            DWORD_PTR data);

  HINSTANCE FInstance;
  HWND FHandle = nullptr;
  std::string FFilterArg;
  bool FLogoArgPresent = false;
  std::string FLogoArg;
  TLayout FLayout;
  HFONT FFont = nullptr;
  HFONT FMemoFont = nullptr;
  HBITMAP FLogoBitmap = nullptr;
  THints FHints;
  int FAboutRightMargin = 0;
  std::vector<std::string> FDrawErrorsSeen;      // reported for this list
  std::deque<std::string> FDrawErrorsToReport;
  bool FDrawErrorPending = false;
  TDeviceChangeWait FWait;
  bool FInDeviceAction = false;
  bool FChangedInAction = false;
  bool FRefreshPending = false;
  std::unique_ptr<TDeviceList> FActionDevices;  // the action's fresh list

  // Published components, in the form's declaration order.
  HWND pnlMain = nullptr;
  HWND pnlHEAD = nullptr;
  HWND pnlLogo = nullptr;
  TDrawGrid dgDevices;
  HWND pnlFOOT = nullptr;
  HWND cbDevices = nullptr;
  HWND cbFilter = nullptr;
  HWND cbRate = nullptr;
  HWND btnInstall = nullptr;
  HWND btnApply = nullptr;
  HWND btnCopyID = nullptr;
  HWND btnClose = nullptr;
  HWND Label1 = nullptr;
  HWND Label2 = nullptr;
  std::unique_ptr<TTimer> tmrDeviceChange;
  HWND imgLogo = nullptr;
  HWND memLogo = nullptr;
  HWND btnAbout = nullptr;
  int btnInstallTag = 0;
  bool btnInstallMouseUpSet = true;

  std::unique_ptr<TDeviceList> FDevices;
  int32_t FDeviceCount = 0;
  bool FUpdating = false;
  bool FDeviceShown = false;  // the boxes show the selected row's device
  uint32_t FListsBuilt = 0;   // refreshes so far: a selection sees one that ran under its box
  std::string FSelectedId;
  uint32_t FOsMajor = 0;
  uint32_t FOsMinor = 0;
  bool FWin81OrLater = false;
  bool FShowLogo = false;
};

// The index of the device with that instance id in the list; -1 when none.
int FindDeviceIndex(const TDeviceList& devices, const std::string& instanceId);

// The program unit: the window until it closes; the exit code.
int RunSetup(HINSTANCE instance, int argc, char** argv);

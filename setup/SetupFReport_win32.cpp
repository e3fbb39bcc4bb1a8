// "Copy IDs", the About box and the logo's web page.
#include <windows.h>
#include <shellapi.h>

#include "setup/DeviceReport.h"
#include "setup/LibHelper.h"
#include "setup/SetupF.h"
#include "setup/WinHandles.h"

namespace {

constexpr const char* AboutText =
    "POLLFLT Setup\r\n\r\nLists the USB input devices of a chosen kind, puts the POLLFLT filter driver under a "
    "device and sets the rate at which the filter has the device polled.\r\n\r\nThe filter driver and its "
    "installation files are distributed separately; see the documentation that came with them.";

// The report's driver files, looked for as the service configuration names them.
struct TDriverFiles {
  // Each member forwards to the matching helper. BuildDeviceReport queries the driver files
  // through this object.
  std::string ServiceBinary(const std::string& service) { return GetServiceBinary(service); }
  bool Opens(const std::string& entry) {
    // Only whether the entry opens is returned. The handle is held in a TFileHandle local to this
    // call.
    TFileHandle file(OpenDriverFile(entry));
    return file.Valid();
  }
  std::string FullPath(const std::string& entry) { return GetDriverFullPath(entry); }
  std::string Version(const std::string& entry) { return GetDriverFileVersion(entry); }
};

}  // namespace

// The report combines the selected device, its driver files and the OS facts gathered here, and
// goes to the clipboard as text.
void TfrmSetup::btnCopyIDClick() {
  TDevice* device = GetSelectedDevice();
  TDriverFiles files;
  TSystemFacts system;
  system.Nt = IsNtPlatform();
  system.Wow64 = IsWow64();
  system.Major = FOsMajor;
  system.Minor = FOsMinor;
  CopyTextToClipboard(FHandle, BuildDeviceReport(*device, files, system));
}

void TfrmSetup::btnAboutClick() { MessageBoxA(FHandle, AboutText, " About", MB_OK | MB_ICONINFORMATION); }

// A null verb opens the signer's address with the default handler for it.
void TfrmSetup::imgLogoClick() { ShellExecuteA(FHandle, nullptr, SignerWebAddress, nullptr, nullptr, SW_SHOW); }

// The hub query of TDevice: bus speed and interrupt-pipe intervals from the
// hub the device hangs on, and the known host-controller test.
#include <algorithm>
#include <vector>

#include "setup/DevInfo.h"
#include "setup/USBIOCtl.h"
#include "setup/WinHandles.h"

using namespace usbioctl;

namespace {

// One hub I/O control on a buffer used for both directions.
bool HubControl(HANDLE hub, DWORD code, void* buffer, DWORD inLength, DWORD outLength, DWORD* returned = nullptr) {
  // The same buffer serves as input and output; returned receives the byte count even when the
  // call fails.
  DWORD count = 0;
  const bool ok = DeviceIoControl(hub, code, buffer, inLength, buffer, outLength, &count, nullptr) != FALSE;
  if (returned) *returned = count;
  return ok;
}

// Sets FHubQueried and the result however the query is left.
struct TQueryEnd {
  // The destructor runs on every exit from QueryHubConnection, including an EDeviceError thrown by
  // GetParentDevice, so the query is marked done and result is copied into FHasInterrupt exactly
  // once.
  bool& queried;
  bool& stored;
  bool& result;
  ~TQueryEnd() {
    stored = result;
    queried = true;
  }
};

}  // namespace

bool TDevice::QueryHubConnection() {
  if (FHubQueried) return FHasInterrupt;
  // True stays the answer when the hub cannot be opened or the port is not found.
  bool result = true;
  TQueryEnd end{FHubQueried, FHasInterrupt, result};
  TFileHandle hub(GetParentDevice()->OpenInterface(GUID_DEVINTERFACE_USB_HUB));
  // Set before the early returns so the speed getters see SpeedUnknown rather than the initial 255
  // after a failed query.
  FSpeed = SpeedUnknown;
  if (!hub.Valid()) return result;
  // The address property is taken as the port number; 0 means it is absent, so the hub's ports are
  // searched by driver key.
  unsigned port = GetPropertyDWord(SPDRP_ADDRESS);
  if (port == 0) port = FindHubPort(hub.Get());
  if (port == 0) return result;
  ReadConnection(hub.Get(), port, result);
  return result;
}

void TDevice::ReadConnection(HANDLE hub, unsigned port, bool& result) {
  std::vector<uint8_t> buffer(ConnectionBufferSize, 0);
  auto* info = reinterpret_cast<USB_NODE_CONNECTION_INFORMATION_EX*>(buffer.data());
  info->ConnectionIndex = port;
  uint8_t speed = SpeedUnknown;
  // The extended query gives the speed and the V2 query, when it succeeds, refines it from its
  // flags; if the extended query fails, the older query is tried and its speed field goes through
  // SpeedFromLowSpeedFlag.
  if (HubControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX, buffer.data(), ConnectionBufferSize,
                 ConnectionBufferSize)) {
    USB_NODE_CONNECTION_INFORMATION_EX_V2 v2{};
    v2.ConnectionIndex = port;
    v2.Length = sizeof v2;
    v2.SupportedUsbProtocols = ProtocolsUsb110_200_300;
    speed = info->Speed;
    if (HubControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION_EX_V2, &v2, sizeof v2, sizeof v2))
      speed = SpeedFromV2Flags(speed, v2.Flags);
  } else {
    // The port is written again before the buffer is reused as the input of the older query.
    info->ConnectionIndex = port;
    if (!HubControl(hub, IOCTL_USB_GET_NODE_CONNECTION_INFORMATION, buffer.data(), ConnectionBufferSize,
                    ConnectionBufferSize))
      return;
    speed = SpeedFromLowSpeedFlag(info->Speed);
  }
  FSpeed = speed;
  // The pipe list is read from whichever connection record the successful query left in the
  // buffer.
  const THubPipeSummary pipes = SummarizePipes(buffer.data(), buffer.size());
  result = pipes.HasInterrupt;
  // Keeps the smallest nonzero interval, with 0 meaning none yet: stored 0 and a pipe minimum of 8
  // give 8, and a later minimum of 4 would give 4.
  if (pipes.MinInterval != 0 && (FMinInterval == 0 || FMinInterval > pipes.MinInterval))
    FMinInterval = pipes.MinInterval;
  if (pipes.MaxInterval > FMaxInterval) FMaxInterval = pipes.MaxInterval;
}

// Scans ports 1..n: the first call on a port learns the record size, the second fetches the
// driver-key name, which is compared case-insensitively with this device's SPDRP_DRIVER. Returns 0
// when no port matches or the hub cannot report its node information.
unsigned TDevice::FindHubPort(HANDLE hub) const {
  std::vector<uint8_t> node(sizeof(USB_NODE_INFORMATION), 0);
  if (!HubControl(hub, IOCTL_USB_GET_NODE_INFORMATION, node.data(), static_cast<DWORD>(node.size()),
                  static_cast<DWORD>(node.size())))
    return 0;
  const unsigned ports = HubPortCount(node.data(), node.size());
  const std::string key = GetPropertyStr(SPDRP_DRIVER);
  std::vector<uint8_t> name(DriverKeyBufferSize, 0);
  for (unsigned port = 1; port <= ports; ++port) {
    USB_NODE_CONNECTION_DRIVERKEY_NAME probe{};
    probe.ConnectionIndex = port;
    if (!HubControl(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, &probe, sizeof probe, sizeof probe))
      continue;
    const DWORD length = probe.ActualLength;
    // Skips sizes that would not fit the buffer or are shorter than the record itself.
    if (length > name.size() || length < sizeof probe) continue;
    std::fill(name.begin(), name.begin() + length, 0);
    reinterpret_cast<USB_NODE_CONNECTION_DRIVERKEY_NAME*>(name.data())->ConnectionIndex = port;
    DWORD returned = 0;
    if (!HubControl(hub, IOCTL_USB_GET_NODE_CONNECTION_DRIVERKEY_NAME, name.data(), length, length, &returned))
      continue;
    // The name ends at its NUL or at the bytes the hub returned.
    if (SameTextAscii(DriverKeyFromRecord(name.data(), std::min<DWORD>(returned, length)), key)) return port;
  }
  return 0;
}

uint8_t TDevice::GetMinBInterval() {
  QueryHubConnection();
  return FMinInterval;
}

uint8_t TDevice::GetMaxBInterval() {
  QueryHubConnection();
  return FMaxInterval;
}

uint8_t TDevice::GetBusSpeed() {
  QueryHubConnection();
  return FSpeed;
}

bool TDevice::IsHighSpeed() { return GetBusSpeed() >= SpeedHigh; }
bool TDevice::IsLowSpeed() { return GetBusSpeed() == SpeedLow; }

// Can throw EDeviceError from GetControllerDevice; the controller's service name is matched by
// ServiceIsKnownController.
bool TDevice::IsKnownController() { return ServiceIsKnownController(GetControllerDevice()->GetDriverService()); }

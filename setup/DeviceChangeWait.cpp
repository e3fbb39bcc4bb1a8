#include "setup/DeviceChangeWait.h"

void TDeviceChangeWait::Arm(uint32_t interval) {
  FInterval = interval;
  FEnabled = true;
}

void TDeviceChangeWait::Notification() {
  ++FChangeCount;
  Arm(QuietInterval);
}

void TDeviceChangeWait::RestartRequested() {
  FChangeCount = 0;
  Arm(RestartInterval);
}

void TDeviceChangeWait::EnumerationFailed() {
  FChangeCount = 1;
  Arm(RetryInterval);
}

TWaitAction TDeviceChangeWait::TimerFired() {
  FEnabled = false;
  return FChangeCount > 0 ? TWaitAction::Refresh : TWaitAction::ReportTimeout;
}

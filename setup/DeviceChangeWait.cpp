/*
 * Holds the device-change timer's state: notifications count changes and re-arm the quiet wait, a
 * restart request clears the count for its long wait, and TimerFired reports a time-out only after
 * a restart that saw nothing.
 */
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
  FRestarting = true;
  Arm(RestartInterval);
}

void TDeviceChangeWait::Refreshed() {
  FChangeCount = 0;
  FRestarting = false;
  FEnabled = false;
}

void TDeviceChangeWait::EnumerationFailed() {
  // A count of 1 means the retry refreshes rather than times out, even while a restart wait is
  // still marked.
  FChangeCount = 1;
  Arm(RetryInterval);
}

TWaitAction TDeviceChangeWait::TimerFired() {
  FEnabled = false;
  const bool timedOut = FRestarting && FChangeCount == 0;
  FRestarting = false;
  return timedOut ? TWaitAction::ReportTimeout : TWaitAction::Refresh;
}

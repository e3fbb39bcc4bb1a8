// The wait for device-change notifications that ends in a refresh of the
// device list: quiet for 1 second after the last notification, 10 seconds
// after a restart request (an error when none came), 2 seconds after a
// failed enumeration. One timer carries all three; the window applies
// `TimerEnabled` and `Interval` after every call. Only a restart that Setup
// asked for may time out: any refresh ends whatever wait runs.
#pragma once

#include <cstdint>

enum class TWaitAction { Refresh, ReportTimeout };

constexpr uint32_t QuietInterval = 1000;
constexpr uint32_t RestartInterval = 10000;
constexpr uint32_t RetryInterval = 2000;

class TDeviceChangeWait {
 public:
  // Every WM_DEVICECHANGE: one more change, the countdown starts again.
  void Notification();
  // A restart was asked for: nothing seen yet.
  void RestartRequested();
  // A refresh began: nothing seen since, nothing waited for.
  void Refreshed();
  // The enumeration failed: try again later as if a change was seen.
  void EnumerationFailed();
  // The timer is off again; the time-out when a restart produced no
  // change, else a refresh.
  TWaitAction TimerFired();

  bool TimerEnabled() const { return FEnabled; }
  uint32_t Interval() const { return FInterval; }
  int32_t ChangeCount() const { return FChangeCount; }

 private:
  void Arm(uint32_t interval);
  int32_t FChangeCount = 0;
  bool FRestarting = false;
  bool FEnabled = false;
  uint32_t FInterval = QuietInterval;
};

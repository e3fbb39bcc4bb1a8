// The wait for device-change notifications, driven on a simulated clock:
// the window's timer as the state machine sets it, fired when it runs out.
#include <gtest/gtest.h>

#include <vector>

#include "setup/DeviceChangeWait.h"

namespace {

struct TClockedWait {
  TDeviceChangeWait wait;
  uint64_t now = 0, deadline = 0;
  bool armed = false;
  std::vector<std::pair<uint64_t, TWaitAction>> fired;

  // What the window does after every call: the timer restarts.
  void Apply() {
    armed = wait.TimerEnabled();
    deadline = now + wait.Interval();
  }
  void At(uint64_t t) {
    while (armed && deadline <= t) {
      now = deadline;
      const TWaitAction action = wait.TimerFired();
      Apply();
      fired.emplace_back(now, action);
      if (action == TWaitAction::Refresh) wait.Refreshed();
    }
    now = t;
  }
  void Notify(uint64_t t) {
    At(t);
    wait.Notification();
    Apply();
  }
  void Restart(uint64_t t) {
    At(t);
    wait.RestartRequested();
    Apply();
  }
  // A refresh the window makes of its own (a new filter chosen).
  void Refresh(uint64_t t) {
    At(t);
    wait.Refreshed();
    Apply();
  }
};

TEST(SetupDeviceChangeWait, QuietForOneSecondAfterTheLastNotification) {
  TClockedWait c;
  c.Notify(0);
  c.Notify(500);
  c.Notify(1000);
  c.At(5000);
  ASSERT_EQ(c.fired.size(), 1u) << "three notifications 0.5 s apart: one refresh";
  EXPECT_EQ(c.fired[0].first, 2000u);
  EXPECT_EQ(c.fired[0].second, TWaitAction::Refresh);
  EXPECT_FALSE(c.wait.TimerEnabled());
}

TEST(SetupDeviceChangeWait, RestartWithoutNotificationsIsAnErrorAfterTenSeconds) {
  TClockedWait c;
  c.Restart(100);
  c.At(10099);
  EXPECT_TRUE(c.fired.empty());
  c.At(20000);
  ASSERT_EQ(c.fired.size(), 1u);
  EXPECT_EQ(c.fired[0].first, 10100u);
  EXPECT_EQ(c.fired[0].second, TWaitAction::ReportTimeout);
}

TEST(SetupDeviceChangeWait, NotificationsShortenTheRestartWait) {
  TClockedWait c;
  c.Restart(0);
  c.Notify(3000);
  c.Notify(3400);
  c.At(30000);
  ASSERT_EQ(c.fired.size(), 1u);
  EXPECT_EQ(c.fired[0].first, 4400u);
  EXPECT_EQ(c.fired[0].second, TWaitAction::Refresh);
}

TEST(SetupDeviceChangeWait, ARestartRequestForgetsEarlierNotifications) {
  TClockedWait c;
  c.Notify(0);
  c.Restart(200);
  EXPECT_EQ(c.wait.ChangeCount(), 0);
  c.At(20000);
  ASSERT_EQ(c.fired.size(), 1u);
  EXPECT_EQ(c.fired[0].second, TWaitAction::ReportTimeout);
}

// Only a restart that Setup started may time out: a refresh of the window's
// own, during any wait, ends that wait.
TEST(SetupDeviceChangeWait, ARefreshOfTheWindowsOwnEndsTheWait) {
  struct Case {
    const char* name;
    void (*start)(TClockedWait&);
  } cases[] = {
      {"a notification's quiet second", [](TClockedWait& c) { c.Notify(0); }},
      {"a failed enumeration's retry", [](TClockedWait& c) {
         c.wait.EnumerationFailed();
         c.Apply();
       }},
      {"a restart's ten seconds", [](TClockedWait& c) { c.Restart(0); }},
  };
  for (const Case& k : cases) {
    TClockedWait c;
    k.start(c);
    c.Refresh(400);
    EXPECT_FALSE(c.wait.TimerEnabled()) << k.name;
    c.At(60000);
    EXPECT_TRUE(c.fired.empty()) << k.name;
  }
}

TEST(SetupDeviceChangeWait, FailedEnumerationRetriesEveryTwoSeconds) {
  TClockedWait c;
  for (int attempt = 0; attempt < 3; ++attempt) {
    c.wait.EnumerationFailed();
    c.Apply();
    c.At(c.now + 2000);
  }
  ASSERT_EQ(c.fired.size(), 3u);
  for (const auto& [time, action] : c.fired) EXPECT_EQ(action, TWaitAction::Refresh) << time;
  EXPECT_EQ(c.fired[2].first, 6000u);
}

}  // namespace

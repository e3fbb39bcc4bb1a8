// The reload rule, shown by editing files while the records are in use.
#include <gtest/gtest.h>

#include "config_temp_dir.h"
#include "core/button_mapping.h"
#include "core/config_files.h"
#include "platform/host_clock.h"
#include "platform/host_files.h"
#include "platform/input_recorder.h"

namespace {

// One recorded key event, reduced to the fields the reload tests compare.
struct KeyRecord {
  uint16_t vk;
  bool up;
};

// Gathers the key events from every recorded batch, dropping mouse entries. It then clears the
// recorder, so the next call sees only later input.
std::vector<KeyRecord> keys_sent() {
  std::vector<KeyRecord> out;
  for (const auto& batch : host_input_batches()) {
    for (const auto& e : batch) {
      if (e.is_key) out.push_back({e.vk, e.key_up});
    }
  }
  host_clear_input();
  return out;
}

// The equality and PrintTo let EXPECT_EQ compare vectors of KeyRecord and print a failing element
// readably.
bool operator==(const KeyRecord& a, const KeyRecord& b) { return a.vk == b.vk && a.up == b.up; }
void PrintTo(const KeyRecord& k, std::ostream* os) { *os << k.vk << (k.up ? " up" : " down"); }

// Builds a button state with the listed buttons at 1 and every other button at 0.
ButtonStates pressed(std::initializer_list<ButtonId> ids) {
  ButtonStates s{};
  for (ButtonId id : ids) s[static_cast<size_t>(id)] = 1;
  return s;
}

class ReloadTest : public ::testing::Test {
 protected:
  // A fixed tick of 10000 makes the 200 ms reload gate exact; each test then advances it by hand.
  void SetUp() override {
    host_clear_input();
    host_set_tick_ms(10000);
  }
  void TearDown() override { host_use_real_tick(); }
  ConfigTempDir dir_{"config_reload"};
};

// No config path is set, so no reload examines a file: last_poll_ms stays 0 and the records keep
// their defaults.
TEST_F(ReloadTest, EmptyPathNeverLoads) {
  KeyBindTable binds;
  KbmSettings kbm;
  RemapTable table;
  for (int i = 0; i < 3; ++i) {
    reload_key_binds(binds);
    reload_kbm_settings(kbm);
    reload_remaps(table);
    host_advance_tick_ms(500);
  }
  EXPECT_EQ(binds.last_poll_ms, 0u);
  EXPECT_EQ(kbm.last_poll_ms, 0u);
  EXPECT_EQ(table.last_poll_ms, 0u);
  EXPECT_FALSE(has_key_binds(binds));
  EXPECT_FALSE(kbm.enabled);
  EXPECT_EQ(kbm.sensitivity, 8.0);
}

TEST_F(ReloadTest, KeyBindsEditedWhileHeld) {
  KeyBindTable binds;
  set_config_path(binds, dir_.wpath("binds.txt"));
  dir_.write("binds.txt", "A=65\n", 0);
  reload_key_binds(binds);
  apply_key_binds(binds, pressed({kButtonA}));
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{65, false}}));

  dir_.write("binds.txt", "A=66\n", 5);
  // 150 ms after the reload at tick 10000 the gate is still shut. The next 50 ms make 200, and the
  // edited file is then parsed.
  host_advance_tick_ms(150);
  reload_key_binds(binds);
  EXPECT_TRUE(keys_sent().empty()) << "examined 150 ms ago: the change waits";
  host_advance_tick_ms(50);
  reload_key_binds(binds);
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{65, true}}));
  // The reload cleared the held flags, so A, still pressed, counts as a new press of 66.
  apply_key_binds(binds, pressed({kButtonA}));
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{66, false}}));

  // Same content, new time: parsed again; the unchanged list is not released
  // and is pressed once more.
  dir_.write("binds.txt", "A=66\n", 9);
  host_advance_tick_ms(200);
  reload_key_binds(binds);
  apply_key_binds(binds, pressed({kButtonA}));
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{66, false}}));
}

TEST_F(ReloadTest, KeyBindsFileDeletedAndRestored) {
  KeyBindTable binds;
  set_config_path(binds, dir_.wpath("binds.txt"));
  dir_.write("binds.txt", "B=0x11+0x43\n", 0);
  reload_key_binds(binds);
  apply_key_binds(binds, pressed({kButtonB}));
  keys_sent();

  dir_.remove("binds.txt");
  host_advance_tick_ms(200);
  // Deletion releases the held chord in reverse order and clears both the bindings and the stored
  // time.
  reload_key_binds(binds);
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{0x43, true}, {0x11, true}}));
  EXPECT_FALSE(has_key_binds(binds));
  EXPECT_FALSE(binds.have_time);

  dir_.write("binds.txt", "B=0x11+0x43\n", 0);  // the old time stamp
  host_advance_tick_ms(200);
  // With have_time cleared, even the old time stamp counts as a change, so the restored file is
  // parsed.
  reload_key_binds(binds);
  EXPECT_TRUE(is_button_bound(binds, kButtonB));
}

TEST_F(ReloadTest, KbmFileDeletedSwitchesModeOff) {
  KbmSettings kbm;
  set_config_path(kbm, dir_.wpath("kbm.txt"));
  dir_.write("kbm.txt", "ENABLED=1\nSENSITIVITY=3\n", 0);
  reload_kbm_settings(kbm);
  EXPECT_TRUE(kbm.enabled);
  dir_.remove("kbm.txt");
  host_advance_tick_ms(200);
  // A missing kbm file turns the mode off but leaves the last sensitivity, 3.
  reload_kbm_settings(kbm);
  EXPECT_FALSE(kbm.enabled);
  EXPECT_EQ(kbm.sensitivity, 3.0);
  dir_.write("kbm.txt", "ENABLED=on\n", 0);
  host_advance_tick_ms(200);
  reload_kbm_settings(kbm);
  EXPECT_TRUE(kbm.enabled) << "restored with the old time: parsed again";
}

TEST_F(ReloadTest, KbmMissingFileKeepsDefaults) {
  KbmSettings kbm;
  set_config_path(kbm, dir_.wpath("none.txt"));
  // The comma expression advances 200 ms after each reload, so every call passes the gate and
  // finds no file.
  for (int i = 0; i < 3; ++i, host_advance_tick_ms(200)) reload_kbm_settings(kbm);
  EXPECT_FALSE(kbm.enabled);
  EXPECT_EQ(kbm.sensitivity, 8.0);
  EXPECT_FALSE(kbm.have_time);
}

TEST_F(ReloadTest, RemapsDeletedKeepLastAndTimesEitherWayReload) {
  RemapTable table;
  set_config_path(table, dir_.wpath("remaps.txt"));
  dir_.write("remaps.txt", "A=button:B\n", 0);
  reload_remaps(table);
  dir_.remove("remaps.txt");
  host_advance_tick_ms(200);
  // Unlike key binds and kbm, a deleted remaps file changes nothing.
  reload_remaps(table);
  EXPECT_EQ(table.entries[kButtonA].kind, kRemapButton) << "a deleted file keeps the remaps in force";

  dir_.write("remaps.txt", "X=button:Y\n", -60);  // an older time than before
  host_advance_tick_ms(200);
  // Any time that differs from the stored one triggers a parse. The parse replaces the whole
  // table, so A falls back to none.
  reload_remaps(table);
  EXPECT_EQ(table.entries[kButtonA].kind, kRemapNone);
  EXPECT_EQ(table.entries[kButtonX].target, kButtonY);

  dir_.write("remaps.txt", "X=button:B\n", -60);  // same time: not parsed
  host_advance_tick_ms(200);
  reload_remaps(table);
  EXPECT_EQ(table.entries[kButtonX].target, kButtonY);
}

TEST_F(ReloadTest, LockedRemapsFileResetsAndWaitsForTheNextSave) {
  RemapTable table;
  set_config_path(table, dir_.wpath("remaps.txt"));
  dir_.write("remaps.txt", "A=button:B\n", 0);
  reload_remaps(table);
  dir_.write("remaps.txt", "A=button:X\n", 5);
  host_set_unreadable(dir_.path("remaps.txt"), true);
  host_advance_tick_ms(200);
  reload_remaps(table);
  EXPECT_FALSE(has_remaps(table)) << "every button passes through";
  host_set_unreadable(dir_.path("remaps.txt"), false);
  host_advance_tick_ms(200);
  // The file is readable again, but its time, 5, was already taken. Only the save at time 6 brings
  // the parse back.
  reload_remaps(table);
  EXPECT_FALSE(has_remaps(table)) << "not retried until saved again";
  dir_.write("remaps.txt", "A=button:X\n", 6);
  host_advance_tick_ms(200);
  reload_remaps(table);
  EXPECT_EQ(table.entries[kButtonA].target, kButtonX);
}

TEST_F(ReloadTest, LockedKeyBindsFileKeepsItsBindings) {
  KeyBindTable binds;
  set_config_path(binds, dir_.wpath("binds.txt"));
  dir_.write("binds.txt", "A=65\n", 0);
  reload_key_binds(binds);
  dir_.write("binds.txt", "A=66\n", 5);
  host_set_unreadable(dir_.path("binds.txt"), true);
  host_advance_tick_ms(200);
  // A failed read of the key-bind file leaves the earlier binding 65 in place, unlike remaps.
  reload_key_binds(binds);
  host_set_unreadable(dir_.path("binds.txt"), false);
  EXPECT_EQ(binds.keys[kButtonA], KeyList{65});
}

// A reload must not strand keys or mouse buttons that the old entries hold.
TEST_F(ReloadTest, RemapsReloadReleasesHeldOutputs) {
  RemapTable table;
  set_config_path(table, dir_.wpath("remaps.txt"));
  dir_.write("remaps.txt", "A=key:0x11+0x20\nB=mouse:LMB\nX=button:Y\n", 0);
  reload_remaps(table);
  ButtonStates dst{};
  // When the reload comes, A holds two keys, B holds the left mouse button and X is a button
  // remap.
  apply_remaps(table, pressed({kButtonA, kButtonB, kButtonX}), dst);
  host_clear_input();

  dir_.write("remaps.txt", "A=key:0x21\n", 5);
  host_advance_tick_ms(200);
  reload_remaps(table);
  // The batches are copied before keys_sent clears the recorder. The first batch is the key chord
  // released in reverse; the second is the mouse release.
  const auto batches = host_input_batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{0x20, true}, {0x11, true}}));
  ASSERT_EQ(batches[1].size(), 1u);
  EXPECT_EQ(batches[1][0].mouse_flags, 0x4u) << "left button up";
  EXPECT_EQ(table.prev_src[kButtonA], 0);
  EXPECT_EQ(table.prev_src[kButtonX], 1) << "a button entry holds nothing";

  // A's held source was reset, so A, still pressed, is taken as a fresh press of its new key. B,
  // now without an entry, sends nothing.
  apply_remaps(table, pressed({kButtonA, kButtonB}), dst);
  EXPECT_EQ(keys_sent(), (std::vector<KeyRecord>{{0x21, false}})) << "the held button presses its new keys";
}

TEST_F(ReloadTest, DisabledRemapsReloadSendsNothing) {
  RemapTable table;
  set_config_path(table, dir_.wpath("remaps.txt"));
  dir_.write("remaps.txt", "A=key:32\n", 0);
  reload_remaps(table);
  set_remaps_enabled(table, false);
  ButtonStates dst{};
  apply_remaps(table, pressed({kButtonA}), dst);
  dir_.write("remaps.txt", "A=key:33\n", 5);
  host_advance_tick_ms(200);
  // The recorder is cleared after the write, so only the reload's own output is checked.
  host_clear_input();
  reload_remaps(table);
  EXPECT_TRUE(host_input_batches().empty());
}

}  // namespace

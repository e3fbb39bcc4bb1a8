// Keys the feeder presses in the system, as key_watch.exe sees them: a key
// bind and a key remap held when Ctrl+C comes are released, on the
// per-packet path and behind the paced output thread alike; active-low
// triggers fire nothing before the pad's first packet. The keys are F13 to
// F18, which no window of a test running beside these acts on.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

// The bench with key binds, a key remap and the kbm mode on, and the key
// watcher started on `keys`.
struct KeyBench {
  Bench b;
  WineProcess watch;
  WineProcessGuard watch_guard{watch};

  KeyBench(const std::string& name, const std::string& binds, std::vector<std::string> keys) : b(name) {
    b.add_vigem();
    std::filesystem::copy_file(winusb_standins() + "key_watch.exe", b.path("key_watch.exe"));
    write_text_file(b.path("binds.txt"), binds);
    write_text_file(b.path("remaps.txt"), "X=key:0x7F\n");
    write_text_file(b.path("kbm.txt"), "ENABLED=1\n");
    WineCommand watch_cmd;
    watch_cmd.exe = b.path("key_watch.exe");
    keys.insert(keys.begin(), "60");
    watch_cmd.args = keys;
    watch = wine_start(watch_cmd);
  }

  std::vector<std::string> args() const {
    return {"--keybinds", b.win_path("binds.txt"), "--remaps", b.win_path("remaps.txt"), "--kbm",
            b.win_path("kbm.txt")};
  }
};

void held_keys_released_at_stop(const std::string& name, const std::vector<std::string>& extra) {
  KeyBench k(name, "A=0x7E\n", {"0x7E", "0x7F"});
  ASSERT_TRUE(wine_wait_for_text(k.watch, 30.0, "watching"));

  PacketFields held;
  held.seq = 1;
  held.buttons = 0x1 | 0x4;  // A and X
  std::vector<std::string> args = k.args();
  args.insert(args.end(), extra.begin(), extra.end());
  // The paced thread takes the kbm mode at its first tick: the packet comes
  // after that.
  StreamingFeeder s(k.b, pipe_name(name), "sleep 500\ndata " + hex(make_packet(held)) + "\n", args);
  ASSERT_TRUE(s.started) << wine_read_err(s.feeder);
  ASSERT_TRUE(wine_wait_for_text(k.watch, 10.0, "0x7e down")) << wine_read_out(k.watch);
  ASSERT_TRUE(wine_wait_for_text(k.watch, 10.0, "0x7f down")) << wine_read_out(k.watch);
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(wine_wait_for_text(k.watch, 10.0, "0x7e up")) << wine_read_out(k.watch);
  EXPECT_TRUE(wine_wait_for_text(k.watch, 10.0, "0x7f up")) << wine_read_out(k.watch);
}

TEST(BulkpadKeys, HeldKeysReleasedAtStopOnThePerPacketPath) {
  held_keys_released_at_stop("bulkpad_release_packet", {"--no-gamepad"});
}

TEST(BulkpadKeys, HeldKeysReleasedAtStopBehindThePacedThread) {
  held_keys_released_at_stop("bulkpad_release_paced", {"--target-hz", "500"});
}

// Active-low triggers rest at 0xFFFF. Before the first packet the sample is
// all zero, which must not read as both triggers fully pressed.
TEST(BulkpadKeys, ActiveLowTriggersFireNothingBeforeTheFirstPacket) {
  KeyBench k("bulkpad_active_low", "LT=0x80\nRT=0x81\n", {"0x80", "0x81"});
  ASSERT_TRUE(wine_wait_for_text(k.watch, 30.0, "watching"));
  PacketFields at_rest;
  at_rest.seq = 1;
  at_rest.lt = 0xFFFF;
  at_rest.rt = 0xFFFF;
  PacketFields lt_pressed = at_rest;
  lt_pressed.seq = 2;
  lt_pressed.lt = 0;
  std::vector<std::string> args = k.args();
  args.insert(args.end(), {"--trigger-active-low", "--target-hz", "1000"});
  StreamingFeeder s(k.b, pipe_name("active-low"),
                    "sleep 700\ndata " + hex(make_packet(at_rest)) + "\nsleep 300\ndata " +
                        hex(make_packet(lt_pressed)) + "\n",
                    args);
  ASSERT_TRUE(s.started) << wine_read_err(s.feeder);
  ASSERT_TRUE(wine_wait_for_text(s.pad, 10.0, "played"));
  ASSERT_TRUE(wine_wait_for_text(k.watch, 10.0, "0x80 down")) << wine_read_out(k.watch);
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  // Only the left trigger, once the pad pressed it, ever went down.
  EXPECT_EQ(wine_read_out(k.watch).find("0x81"), std::string::npos) << wine_read_out(k.watch);
}

}  // namespace

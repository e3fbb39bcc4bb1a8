// A normal stop lets go of what the feeder holds down in the system: a key
// bind and a key remap, held when Ctrl+C comes, are released, on the
// per-packet path and behind the paced output thread alike. key_watch.exe
// reports the keys' system-wide state.
#include <gtest/gtest.h>

#include <filesystem>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

void held_keys_released_at_stop(const std::string& name, const std::vector<std::string>& extra) {
  Bench b(name);
  b.add_vigem();
  std::filesystem::copy_file(winusb_standins() + "key_watch.exe", b.path("key_watch.exe"));
  write_text_file(b.path("binds.txt"), "A=0x41\n");
  write_text_file(b.path("remaps.txt"), "X=key:0x5A\n");
  write_text_file(b.path("kbm.txt"), "ENABLED=1\n");
  WineCommand watch_cmd;
  watch_cmd.exe = b.path("key_watch.exe");
  watch_cmd.args = {"60", "0x41", "0x5A"};
  WineProcess watch = wine_start(watch_cmd);
  WineProcessGuard watch_guard{watch};
  ASSERT_TRUE(wine_wait_for_text(watch, 30.0, "watching"));

  PacketFields held;
  held.seq = 1;
  held.buttons = 0x1 | 0x4;  // A and X
  std::vector<std::string> args{"--keybinds", b.win_path("binds.txt"), "--remaps", b.win_path("remaps.txt"),
                                "--kbm", b.win_path("kbm.txt")};
  args.insert(args.end(), extra.begin(), extra.end());
  // The paced thread takes the kbm mode at its first tick: the packet comes
  // after that.
  StreamingFeeder s(b, pipe_name(name), "sleep 500\ndata " + hex(make_packet(held)) + "\n", args);
  ASSERT_TRUE(s.started) << wine_read_err(s.feeder);
  ASSERT_TRUE(wine_wait_for_text(watch, 10.0, "0x41 down")) << wine_read_out(watch);
  ASSERT_TRUE(wine_wait_for_text(watch, 10.0, "0x5a down")) << wine_read_out(watch);
  const WineResult r = s.stop();
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_TRUE(wine_wait_for_text(watch, 10.0, "0x41 up")) << wine_read_out(watch);
  EXPECT_TRUE(wine_wait_for_text(watch, 10.0, "0x5a up")) << wine_read_out(watch);
}

TEST(BulkpadRelease, PerPacketPath) { held_keys_released_at_stop("bulkpad_release_packet", {"--no-gamepad"}); }

TEST(BulkpadRelease, PacedThread) { held_keys_released_at_stop("bulkpad_release_paced", {"--target-hz", "500"}); }

}  // namespace

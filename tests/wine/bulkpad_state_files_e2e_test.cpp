// The key-state and axis-state files as another program sees them: while
// the feeder streams and rewrites both, a reader that polls them as fast as
// it can never finds a file that is empty, cut short or gone, and a normal
// stop leaves no temporary file behind.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;
namespace fs = std::filesystem;

// "LX=1,LY=-2,...,FLAGS=0" and a line feed: every name in order, each with
// a decimal number (a sign only on the sticks).
bool is_axis_line(const std::string& text) {
  static const char* const names[] = {"LX", "LY", "RX", "RY", "LXRAW", "LYRAW", "RXRAW",
                                      "RYRAW", "LT", "RT", "LTRAW", "RTRAW", "FLAGS"};
  size_t at = 0;
  for (size_t i = 0; i < std::size(names); ++i) {
    const std::string key = (i == 0 ? "" : ",") + std::string(names[i]) + "=";
    if (text.compare(at, key.size(), key) != 0) return false;
    at += key.size();
    if (i < 8 && at < text.size() && text[at] == '-') ++at;
    const size_t digits = at;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
    if (at == digits) return false;
  }
  return text.size() == at + 1 && text[at] == '\n';
}

bool is_key_line(const std::string& text) { return text == "A\n" || text == "B,X\n" || text == "Y\n"; }

// What the reader saw of one file.
struct FileWatch {
  std::string path;
  bool (*valid)(const std::string&);
  bool seen = false;
  size_t reads = 0;
  size_t changes = 0;
  std::string last;
  std::vector<std::string> bad;  // the first few contents that were not a whole line

  FileWatch(std::string p, bool (*check)(const std::string&)) : path(std::move(p)), valid(check) {}

  void poll() {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      // Before the first write the file may not exist yet; after it, a
      // replace never leaves the name without a file.
      if (seen) note_bad("<missing>");
      return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    seen = true;
    ++reads;
    if (!valid(content)) note_bad(content);
    if (content != last) ++changes;
    last = content;
  }

  void note_bad(const std::string& content) {
    if (bad.size() < 5) bad.push_back(content);
  }
};

// Packets 2 ms apart whose buttons alternate between A and B with X, so
// every packet changes the key state, and whose sticks move all the time;
// the last one holds Y alone, the sign that the feeder has handled them all.
std::string streaming_script(uint32_t count) {
  std::string script = "sleep 200\n";
  for (uint32_t i = 1; i <= count; ++i) {
    PacketFields f;
    f.seq = i;
    f.device_time_us = i * 2000;
    f.lx = static_cast<int16_t>(i * 37);
    f.ly = static_cast<int16_t>(-static_cast<int32_t>(i) * 11);
    f.rt = static_cast<uint16_t>(i * 5);  // below the 8000 that presses RT
    f.buttons = i == count ? 0x8u : (i % 2 == 1) ? 0x1u : 0x6u;
    script += "data " + hex(make_packet(f)) + "\nsleep 2\n";
  }
  return script;
}

TEST(BulkpadStateFiles, APollingReaderOnlyEverSeesWholeLines) {
  Bench b("bulkpad_state_files");
  FileWatch keys(b.path("keystate.txt"), is_key_line);
  FileWatch axes(b.path("axisstate.txt"), is_axis_line);
  std::atomic<bool> polling{true};
  std::thread reader([&] {
    while (polling.load()) {
      keys.poll();
      axes.poll();
      std::this_thread::yield();  // as fast as it can, but second to the feeder on a busy machine
    }
  });
  constexpr uint32_t kPackets = 1500;
  StreamingFeeder s(b, pipe_name("state-files"), streaming_script(kPackets),
                    {"--no-gamepad", "--keystate", b.win_path("keystate.txt"), "--axisstate",
                     b.win_path("axisstate.txt")});
  const bool played = s.started && wine_wait_for_text(s.pad, 120.0, "played");
  const bool handled = played && wait_until(60.0, [&] { return read_text_file(keys.path) == "Y\n"; });
  WineResult r;
  if (s.started) r = s.stop();
  polling.store(false);
  reader.join();
  ASSERT_TRUE(played) << wine_read_err(s.feeder);
  EXPECT_TRUE(handled) << "the last packet's key state never came";
  EXPECT_EQ(r.exit_code, 0) << r.err;

  for (const FileWatch* w : {&keys, &axes}) {
    EXPECT_TRUE(w->bad.empty()) << w->path << ": first bad read \"" << w->bad.front() << "\"";
  }
  // The reader must have raced the writes for the check to mean anything:
  // the key state changed with every packet, the axis state at most every
  // 20 ms over the three seconds or more of the stream.
  EXPECT_GE(keys.changes, 100u) << keys.reads << " reads";
  EXPECT_GE(axes.changes, 20u) << axes.reads << " reads";
  std::vector<std::string> leftovers;
  for (const auto& entry : fs::directory_iterator(b.dir)) {
    if (entry.path().extension() == ".tmp") leftovers.push_back(entry.path().filename().string());
  }
  EXPECT_TRUE(leftovers.empty()) << leftovers.front();
}

}  // namespace

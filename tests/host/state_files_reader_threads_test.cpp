// Another program polls the state files while the feeder rewrites them: it
// must only ever see a whole line, the old one or the new one.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <thread>

#include "core/state_files.h"
#include "platform/temp_file_test_base.h"

namespace {

// file_ names "axis.txt" in the fixture's folder, and the key file is set up beside it.
class StateFileReader : public TempFileTest {
 protected:
  StateFileReader() : TempFileTest("axis.txt", 1000) {}
};

// A whole axis line: thirteen fields in order, one line feed at the end.
bool whole_axis_line(const std::string& text) {
  // The field names in the order the writer emits them.
  static const char* const names[] = {"LX=", "LY=", "RX=", "RY=", "LXRAW=", "LYRAW=", "RXRAW=",
                                      "RYRAW=", "LT=", "RT=", "LTRAW=", "RTRAW=", "FLAGS="};
  // Exactly one line feed, and only at the very end.
  if (text.empty() || text.back() != '\n' || text.find('\n') != text.size() - 1) return false;
  size_t pos = 0;
  for (const char* name : names) {
    const std::string n(name);
    if (text.compare(pos, n.size(), n) != 0) return false;
    // A value runs to the next comma or the final line feed. pos steps past that separator, so
    // after FLAGS it must equal the size, with nothing left over.
    pos = text.find_first_of(",\n", pos + n.size());
    if (pos == std::string::npos) return false;
    ++pos;
  }
  return pos == text.size();
}

// Key lines are either the empty set or the first eight buttons, the only two sets the writer loop
// uses.
bool whole_key_line(const std::string& text) {
  return text == "\n" || text == "A,B,X,Y,LB,RB,BACK,START\n";
}

TEST_F(StateFileReader, NeverSeesAPartialLine) {
  AxisStateWriter axis_w;
  KeyStateWriter key_w;
  set_config_path(axis_w, path());
  const auto key_file = dir_ / "keys.txt";
  set_config_path(key_w, utf8_to_utf16(key_file.string()));
  ButtonStates none{}, some{};
  for (int i = 0; i < 8; ++i) some[static_cast<size_t>(i)] = 1;
  write_axis_state(axis_w, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  write_key_state(key_w, none);

  std::atomic<bool> done{false};
  std::atomic<int> reads{0}, bad{0};
  // Each loop reopens both files, so it reads whatever is in place at that moment.
  std::thread reader([&] {
    while (!done.load()) {
      std::ifstream axis_in(file_, std::ios::binary), key_in(key_file, std::ios::binary);
      const std::string a{std::istreambuf_iterator<char>(axis_in), std::istreambuf_iterator<char>()};
      const std::string k{std::istreambuf_iterator<char>(key_in), std::istreambuf_iterator<char>()};
      if (!whole_axis_line(a) || !whole_key_line(k)) ++bad;
      ++reads;
    }
  });
  // The clock moves 20 ms per step, and each write differs from the last: values swing between
  // sign and width extremes, and the key set alternates. A torn read would then show as a broken
  // line.
  for (int i = 0; i < 3000; ++i) {
    host_advance_tick_ms(20);
    const auto v = static_cast<int16_t>(i % 2 ? -32768 + i : 32767 - i);
    write_axis_state(axis_w, v, v, v, v, v, v, v, v, 255, 1, 2, 3, static_cast<uint16_t>(i));
    write_key_state(key_w, i % 2 ? some : none);
  }
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0) << "of " << reads.load() << " reads";
  // Enough reads must overlap the writer for a zero bad count to mean something.
  EXPECT_GT(reads.load(), 10);
}

}  // namespace

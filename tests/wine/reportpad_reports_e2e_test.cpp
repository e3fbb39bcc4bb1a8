// reportpad_feeder end to end under Wine, one pad per report form: the
// bytes the pad sends, as the read delivers them (padded to the device's
// longest report), and the fields the virtual pad gets in the stand-in's
// log. Each pad first sends its state at rest, which defines the stick
// centres and must reach the pad with no button held.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "reportpad_e2e_support.h"

namespace {

// The first report of a pad at rest: no button, the centred sticks
// dithered.
const std::string kFirstReportAtRest =
    "vigem_target_add ok=1\nvigem_target_x360_update ok=1 buttons=0000 lt=0 rt=0 lx=1 ly=1 rx=1 ry=1\n";

// `hex` followed by zeros up to `length` bytes.
std::string padded(std::string hex, size_t length) {
  hex.resize(length * 2, '0');
  return hex;
}

class ReportpadReportsE2e : public HidFeederTest {
 protected:
  // Plays `states` in turn to the feeder started with `args` (the first at
  // rest, each for 400 ms, the last to the end), waits until the pad has got
  // each of `expected` in that order, and stops the feeder with a console
  // Ctrl+C.
  void play_states(const FakeHid& pad, bool enumerated, const std::vector<std::string>& states,
                   std::vector<std::string> args, const std::vector<std::string>& expected) {
    std::string script = "sleep 500\n";
    for (size_t i = 0; i < states.size(); ++i)
      script += "repeat " + std::string(i + 1 < states.size() ? "100" : "5000") + " 4 " + states[i] + "\n";
    ASSERT_NO_FATAL_FAILURE(serve(pad, script, enumerated));
    // Unpaced, a pass a millisecond: the rate plays no part here, and a
    // paced thread would keep a whole core busy beside the other tests.
    args.insert(args.end(), {"--upsample-hz", "0"});
    WineProcess p = start_in_console(args);
    WineProcessGuard guard{p};
    ASSERT_TRUE(wait_for_log(expected.back(), 60)) << log_tail() << wine_read_err(p);
    wine_interrupt(p);
    const WineResult r = wine_wait(p);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string pad_log = read_text_file(log());
    EXPECT_NE(pad_log.find(kFirstReportAtRest), std::string::npos) << pad_log.substr(0, 400);
    size_t at = 0;
    for (const std::string& line : expected) {
      at = pad_log.find(line, at);
      ASSERT_NE(at, std::string::npos) << "no " << line << " in order in\n" << pad_log.substr(0, 2000);
    }
  }

  // Plays `rest` and then `moved`; the pad gets `expected`.
  void play(const FakeHid& pad, bool enumerated, const std::string& rest, const std::string& moved,
            std::vector<std::string> args, const std::string& expected) {
    play_states(pad, enumerated, {rest, moved}, std::move(args), {expected});
  }

  // A pad of vendor 0x1234 described by HID usages (`length`-byte reports,
  // report id 1, `fields` after it), named by --path.
  void play_described(const std::string& pipe, const std::string& fields, const std::string& rest,
                      const std::string& moved, const std::string& expected, size_t length = 8) {
    const FakeHid pad{"", pipe,
                      "vid 1234\npid 5678\npage 1\nusage 5\nlength " + std::to_string(length) + "\n" + fields};
    play(pad, false, padded(rest, length), padded(moved, length), {"--path", pad.pipe_path()}, expected);
  }
};

// X and Y from 0 to 255 after the report id.
const std::string kAxes = "value 1 30 8 8 0 255\nvalue 1 31 16 8 0 255\n";

// Report 0x11: the id, two header bytes, then the sticks from byte 3.
TEST_F(ReportpadReportsE2e, DualShock4OverBluetooth) {
  const FakeHid pad{"HID\\VID_054C&PID_05C4\\S3DS4_BTHENUM", "reportpad_e2e_ds4_bt",
                    "vid 054C\npid 05C4\npage 1\nusage 5\nlength 78\n"};
  ASSERT_NO_FATAL_FAILURE(register_devices({pad}));
  // Moved: left stick right, cross, R2 half pressed.
  play(pad, true, padded("11c000808080800800000000", 78), padded("11c000ff8080802800000080", 78),
       {"--vid", "0x054C", "--pid", "0x05C4"}, "buttons=1000 lt=0 rt=128 lx=32512 ly=0 rx=0 ry=0\n");
}

// Before it is switched to its full report a DualSense on Bluetooth sends
// report 0x01 in the DualShock 4 layout.
TEST_F(ReportpadReportsE2e, DualSenseShortReportOverBluetooth) {
  const FakeHid pad{"", "reportpad_e2e_bthenum_dualsense", "vid 054C\npid 0CE6\npage 1\nusage 5\nlength 78\n"};
  // Moved: left stick right, cross, R2 half pressed.
  play(pad, false, padded("01808080800800000000", 78), padded("01ff8080802800000080", 78),
       {"--path", pad.pipe_path()}, "buttons=1000 lt=0 rt=128 lx=32512 ly=0 rx=0 ry=0\n");
}

// 8-bit axes with the logical range -127..127 are two's-complement fields.
TEST_F(ReportpadReportsE2e, SignedAxes) {
  // Moved: X at -127 (full left), Y at -127 (full up).
  play_described("reportpad_e2e_signed_axes", "value 1 30 8 8 -127 127\nvalue 1 31 16 8 -127 127\n",
                 "0100000000000000", "0181810000000000", "buttons=0000 lt=0 rt=0 lx=-32767 ly=32767 rx=0 ry=0\n");
}

// Buttons 1-4 and 5-8 in two capabilities of the button page.
TEST_F(ReportpadReportsE2e, ButtonsOverTwoCapabilities) {
  // Moved: buttons 1 to 5 (A, B, X, Y, LB).
  play_described("reportpad_e2e_split_buttons", kAxes + "buttons 9 1 4 24\nbuttons 9 5 8 28\n", "0180800000000000",
                 "0180801f00000000", "buttons=f100 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n");
}

// A hat with the logical range 1..8 rests at its null state 0.
TEST_F(ReportpadReportsE2e, HatFromOneToEight) {
  // Moved: hat 3, right.
  play_described("reportpad_e2e_hat_1_8", kAxes + "value 1 39 24 4 1 8\n", "0180800000000000", "0180800300000000",
                 "buttons=0008 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n");
}

// A pad of another maker whose reports are long enough for the DualShock 4
// layout is still read by its description. In that layout its state at rest
// would hold the d-pad up and push the right stick off centre.
TEST_F(ReportpadReportsE2e, AnotherMakersTwentyBytePadByItsDescription) {
  // At rest: hat at its null state 8. Moved: button 1 and the hat at 2, right.
  play_described("reportpad_e2e_twenty_bytes", kAxes + "value 1 39 24 4 0 7\nbuttons 9 1 8 32\n", "0180800800",
                 "0180800201", "buttons=1008 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n", 20);
}

// A hat of four positions, 0..3 clockwise from up, in a 4-bit field.
TEST_F(ReportpadReportsE2e, FourPositionHat) {
  // At rest: 8, outside the range. Moved: 1, right.
  play_described("reportpad_e2e_hat_0_3", kAxes + "value 1 39 24 4 0 3\n", "0180800800000000", "0180800100000000",
                 "buttons=0008 lt=0 rt=0 lx=0 ly=0 rx=0 ry=0\n");
}

// A Microsoft pad's XInput-compatible HID interface (its path carries IG_)
// puts both triggers on Z, 0..65535, which rests at its centre: the left
// trigger moves it up to the maximum, the right one down to the minimum.
TEST_F(ReportpadReportsE2e, MicrosoftPadSharedTriggerAxis) {
  const FakeHid pad{"HID\\VID_045E&PID_028E&IG_00\\3&2B9F5A1C&0&0000", "reportpad_e2e_microsoft_ig",
                    read_text_file(source_dir() + "/tests/data/reportpad/microsoft_pad.desc")};
  ASSERT_NO_FATAL_FAILURE(register_devices({pad}));
  // Report 0 (no report ids): X, Y, Rx, Ry at rest (0x8000), then Z.
  auto z_at = [](const std::string& z) { return padded("000080008000800080" + z, 16); };
  play_states(pad, true, {z_at("0080"), z_at("ffff"), z_at("0000")}, {"--vid", "0x045E", "--pid", "0x028E"},
              {"buttons=0000 lt=255 rt=0 lx=0 ly=0 rx=0 ry=0\n", "buttons=0000 lt=0 rt=255 lx=0 ly=0 rx=0 ry=0\n"});
}

}  // namespace

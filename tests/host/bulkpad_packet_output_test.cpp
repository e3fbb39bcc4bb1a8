// The per-packet output path on fixed samples against the reports and
// state files they must give.
#include "bulkpad_feeder/packet_output.h"

#include "bulkpad_output_fixture.h"

namespace {

// Builds a zero-initialised packet with only buttons, triggers and dpad set, so the sticks stay at
// 0 and no stick movement gets into the report.
PadPacket packet(uint32_t buttons = 0, uint16_t lt = 0, uint16_t rt = 0, uint16_t dpad = 0) {
  PadPacket p{};
  p.buttons = buttons;
  p.lt = lt;
  p.rt = rt;
  p.dpad = dpad;
  return p;
}

// Builds the stick-only counterpart: buttons, triggers and dpad stay 0, so any report difference
// comes from the stick path.
PadPacket sticks(int16_t lx, int16_t ly, int16_t rx, int16_t ry) {
  PadPacket p{};
  p.lx = lx;
  p.ly = ly;
  p.rx = rx;
  p.ry = ry;
  return p;
}

class PacketOutput : public OutputPathTest {
 protected:
  // The report that one packet gives, on this test's stream.
  X360Report report_for(const PadPacket& p) {
    // Clears the recorder first so the one report this packet gives is the last entry; if none was
    // sent, the EXPECT records the failure and an empty report is returned so the caller can go
    // on.
    recorded_reports().clear();
    run_packet_output(p, state_, &pad_);
    EXPECT_EQ(recorded_reports().size(), 1u);
    return recorded_reports().empty() ? X360Report{} : recorded_reports().back();
  }

  // Kept across report_for calls within one test, so what the first packet sets, such as the
  // sticks' centre, holds for the packets after it.
  DecoderState state_;
};

struct TriggerCase {
  const char* name;
  const char* remaps;
  bool eight_bit;
  double deadzone;
  TriggerMode mode;
  PadPacket in;
  uint8_t want_lt;
};

// On the 16-bit scale the report takes the high byte: 8001 / 256 = 31, and 0x00C8 gives 0 there
// but 200 as the low byte in 8-bit mode; Digital150 and Digital149 put the digital cut between
// high bytes 149 and 150.
const TriggerCase kTriggerCases[] = {
    // A remap onto LT while the analog value is 0: full scale.
    {"RemapOntoLtAtRest", "A=button:LT\n", false, 0.0, kTriggerAnalog, packet(0x1), 255},
    // Not pressed (click clear, 8000 or less): 0 whatever the travel.
    {"TravelBelowThePressRule", "", false, 0.0, kTriggerAnalog, packet(0, 5000), 0},
    {"Travel8000IsNotPressed", "", false, 0.0, kTriggerAnalog, packet(0, 8000), 0},
    {"Travel8001IsPressed", "", false, 0.0, kTriggerAnalog, packet(0, 8001), 31},
    {"EightBitTakesTheLowByte", "", true, 0.0, kTriggerAnalog, packet(kLtClickBit, 0x00C8), 200},
    {"SixteenBitTakesTheHighByte", "", false, 0.0, kTriggerAnalog, packet(kLtClickBit, 0x00C8), 0},
    {"Digital150", "", false, 0.0, kTriggerDigital, packet(kLtClickBit, 150 << 8), 255},
    {"Digital149", "", false, 0.0, kTriggerDigital, packet(kLtClickBit, 149 << 8), 0},
    // 30 of 255 is 11.8 %, past 10 %; then 7680 on the 16-bit scale gives 1251.
    {"DeadZoneTwice", "", false, 10.0, kTriggerAnalog, packet(kLtClickBit, 30 << 8), 4},
    {"DeadZoneAtFull", "", false, 10.0, kTriggerAnalog, packet(kLtClickBit, 0xFFFF), 254},
};

// Each case on a fresh fixture: its own settings, stream and reports.
class PacketOutputTrigger : public PacketOutput, public ::testing::WithParamInterface<TriggerCase> {};

// The remaps, trigger width, dead zone and trigger mode are set before the packet runs; the
// packet's RT is 0, so RT must stay 0 in every case.
TEST_P(PacketOutputTrigger, LeftTriggerOfTheReport) {
  const TriggerCase& c = GetParam();
  parse_remaps(remaps, c.remaps);
  trigger_8bit = c.eight_bit;
  trigger_deadzone_pct = c.deadzone;
  app_calibration.trigger_mode = c.mode;
  const X360Report r = report_for(c.in);
  EXPECT_EQ(r.lt, c.want_lt);
  EXPECT_EQ(r.rt, 0);
}

// Each case's name becomes the test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, PacketOutputTrigger, ::testing::ValuesIn(kTriggerCases),
                         [](const ::testing::TestParamInfo<TriggerCase>& param) { return std::string(param.param.name); });

// A and B are pressed and LT is at 0xC000; A and LT are bound to keys, so only B reaches the
// report, with LT at 0, and one input batch goes out for each bind, A's before LT's.
TEST_F(PacketOutput, BoundButtonsSendKeysAndLeaveTheReport) {
  DecoderState s;
  KbmSettings kbm;
  kbm.enabled = true;  // the kbm mode switches the key binds on
  s.kbm = &kbm;
  parse_key_binds(key_binds, "A=0x41\nLT=0x10\n");
  recorded_reports().clear();
  run_packet_output(packet(0x1 | 0x2, 0xC000), s, &pad_);
  ASSERT_EQ(recorded_reports().size(), 1u);
  EXPECT_EQ(recorded_reports()[0].buttons, 0x2000);  // B only
  EXPECT_EQ(recorded_reports()[0].lt, 0);
  const auto batches = host_input_batches();
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0][0].vk, 0x41);
  EXPECT_EQ(batches[1][0].vk, 0x10);
}

// Centred on the first packet: LX 1100 - 100 = 1000, LY 800 + 200 = 1000, inverted to -1000, RX
// 300 - 300 = 0, RY -1600 - 400 = -2000. A remaps to B (0x2000); with LB held the shift layer maps
// A to Y, giving Y plus LB, 0x8100.
TEST_F(PacketOutput, ShiftLayerAndStickPath) {
  parse_remaps(remaps, "A=button:B\n");
  parse_remaps(shift_remaps, "A=button:Y\n");
  set_shift_layer(shift_remaps, true);
  shift_button = kButtonLB;
  app_calibration.invert_ly = true;
  use_state_files();
  // The first packet sets the sticks' centre.
  EXPECT_TRUE(same_report(report_for(sticks(100, -200, 300, 400)), X360Report{}));
  PadPacket p = sticks(1100, 800, 300, -1600);
  p.buttons = 0x1;
  EXPECT_TRUE(same_report(report_for(p), report_of(0x2000, 0, 0, 1000, -1000, 0, -2000)))
      << describe(recorded_reports().back());
  p.buttons = 0x11;
  host_advance_tick_ms(50);
  EXPECT_TRUE(same_report(report_for(p), report_of(0x8100, 0, 0, 1000, -1000, 0, -2000)))
      << describe(recorded_reports().back());
  // The key-state file has the physical buttons, the axis-state file the
  // shaped and centred sticks.
  EXPECT_EQ(read_state("keystate.txt"), "A,LB\n");
  EXPECT_EQ(read_state("axisstate.txt"),
            "LX=1000,LY=-1000,RX=0,RY=-2000,LXRAW=1000,LYRAW=1000,RXRAW=0,RYRAW=-2000,LT=0,RT=0,LTRAW=0,RTRAW=0,"
            "FLAGS=0\n");
}

// The first all-zero packet sets the centre; one tick later a full right stick at sensitivity 10
// moves the pointer by dx 10, and the report still carries RX 32767.
TEST_F(PacketOutput, KbmModeMovesThePointerAndKeepsTheRightStick) {
  DecoderState s;
  KbmSettings kbm;
  kbm.enabled = true;
  kbm.sensitivity = 10.0;
  s.kbm = &kbm;
  run_packet_output(sticks(0, 0, 0, 0), s, &pad_);
  host_advance_tick_ms(1);
  recorded_reports().clear();
  host_clear_input();
  run_packet_output(sticks(0, 0, 32767, 0), s, &pad_);
  ASSERT_EQ(recorded_reports().size(), 1u);
  EXPECT_EQ(recorded_reports()[0].rx, 32767);
  const auto batches = host_input_batches();
  ASSERT_EQ(batches.size(), 1u);
  EXPECT_FALSE(batches[0][0].is_key);
  EXPECT_EQ(batches[0][0].dx, 10);
}

// With no pad, no report is recorded, but the key bind still sends its batch and both state files
// are written.
TEST_F(PacketOutput, NoGamepadStillDrivesKeysAndStateFiles) {
  DecoderState s;
  KbmSettings kbm;
  kbm.enabled = true;
  s.kbm = &kbm;
  parse_key_binds(key_binds, "X=0x58\n");
  use_state_files();
  run_packet_output(packet(0x4), s, nullptr);
  EXPECT_TRUE(recorded_reports().empty());
  ASSERT_EQ(host_input_batches().size(), 1u);
  EXPECT_EQ(read_state("keystate.txt"), "X\n");
  EXPECT_NE(read_state("axisstate.txt").find("FLAGS=0"), std::string::npos);
}

// Active low means 0xFFFF is rest, so LT and RT read as released and no bind fires; after the
// binds are switched off, LT 0 reads as full and RT 0x3FFF as 0xC000, whose high byte is 192.
TEST_F(PacketOutput, ActiveLowTriggersAtRestAreReleased) {
  trigger_active_low = true;
  DecoderState s;
  KbmSettings kbm;
  kbm.enabled = true;
  s.kbm = &kbm;
  parse_key_binds(key_binds, "LT=0x10\nRT=0x11\n");
  recorded_reports().clear();
  run_packet_output(packet(0, 0xFFFF, 0xFFFF), s, &pad_);
  EXPECT_TRUE(host_input_batches().empty()) << "no bind fires at rest";
  set_key_binds_enabled(key_binds, false);
  run_packet_output(packet(0, 0, 0x3FFF), s, &pad_);
  ASSERT_EQ(recorded_reports().size(), 2u);
  EXPECT_EQ(recorded_reports()[0].lt, 0);
  EXPECT_EQ(recorded_reports()[1].lt, 255);  // fully pressed
  EXPECT_EQ(recorded_reports()[1].rt, 192);  // 0xC000
}

// The file is read on the first packet and then once 200 ms have passed: at 199 ms the mode stays
// on though the file is gone, and at 200 ms the reread finds no file and switches off the mode,
// the key binds and the remaps.
TEST_F(PacketOutput, KbmFileReadOnTheFirstPacketThenEvery200Ms) {
  DecoderState s;
  KbmSettings kbm;
  s.kbm = &kbm;
  const std::filesystem::path file = dir_ / "kbm.txt";
  std::ofstream(file) << "ENABLED=1\nSENSITIVITY=3\n";
  set_config_path(kbm, utf8_to_utf16(file.string()));
  run_packet_output(packet(), s, &pad_);
  EXPECT_TRUE(s.kbm_enabled);
  EXPECT_EQ(s.mouse_sensitivity, 3.0);
  EXPECT_EQ(s.last_kbm_poll_ms, kStartTick);
  EXPECT_TRUE(key_binds.enabled);
  std::filesystem::remove(file);  // a missing file switches the mode off, at the next step
  host_advance_tick_ms(199);
  run_packet_output(packet(), s, &pad_);
  EXPECT_TRUE(s.kbm_enabled);
  host_advance_tick_ms(1);
  run_packet_output(packet(), s, &pad_);
  EXPECT_FALSE(s.kbm_enabled);
  EXPECT_FALSE(key_binds.enabled);
  EXPECT_FALSE(remaps.enabled);
}

// Triggers take the high byte, 0x1234 giving 0x12 and 0xFFFF giving 0xFF, and the sticks pass
// through unchanged; once the pad is marked not ready, a second send records nothing.
TEST_F(PacketOutput, SendSampleReportTable) {
  recorded_reports().clear();
  vigem_send_sample(pad_, 1, -2, 3, -4, 0x1234, 0xFFFF, 0x3FFFFF, 0xF);
  ASSERT_EQ(recorded_reports().size(), 1u);
  EXPECT_TRUE(same_report(recorded_reports()[0], report_of(0xF7FF, 0x12, 0xFF, 1, -2, 3, -4)))
      << describe(recorded_reports()[0]);
  pad_.ready = false;
  vigem_send_sample(pad_, 1, 2, 3, 4, 0, 0, 0, 0);
  EXPECT_EQ(recorded_reports().size(), 1u) << "nothing while the pad is not plugged in";
}

}  // namespace

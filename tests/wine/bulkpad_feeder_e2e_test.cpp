#include <gtest/gtest.h>
#include <unistd.h>

#include "bulkpad_bench.h"

namespace {

using namespace bulkpad_bench;

TEST(BulkpadFeeder, NoArgumentsPrintsUsage) {
  Bench b("bulkpad_usage");
  const WineResult r = wine_run(b.feeder({}));
  EXPECT_EQ(r.exit_code, 1);
  // Only the start of the usage text is pinned, plus one options line found anywhere, so adding
  // options elsewhere in the text keeps this passing.
  EXPECT_EQ(r.out.rfind("Usage: bulkpad_feeder.exe {DEVICE_INTERFACE_GUID} [options]\r\n", 0), 0u) << r.out;
  EXPECT_NE(r.out.find("[--center-stationary-pct P] [--center-hold-ms MS]\r\n"), std::string::npos);
}

TEST(BulkpadFeeder, OptionErrorOnWideStandardError) {
  Bench b("bulkpad_option_error");
  // 256 is out of range for --mi, and the option error comes before any listing: stdout stays
  // empty even though --list-usb was given.
  const WineResult r = wine_run(b.feeder({"--list-usb", "--mi=256"}));
  EXPECT_EQ(r.exit_code, 1);
  // This message is written as wide text, so the raw bytes are converted before comparing; other
  // messages in this file compare as they are.
  EXPECT_EQ(wide_output_to_utf8(r.err), "Invalid --mi value: --mi=256\r\n");
  EXPECT_EQ(r.out, "");
}

TEST(BulkpadFeeder, ListPipes) {
  Bench b("bulkpad_list_pipes");
  const WineResult r = wine_run(b.feeder({"--device-path", b.plain_device(), "--list-pipes"}));
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out,
            "Interface: class=0xff subclass=0x5d proto=0x1 endpoints=3\r\n"
            "Pipe: id=0x81 type=bulk max_packet=512 interval=0\r\n"
            "Pipe: id=0x1 type=bulk max_packet=512 interval=0\r\n"
            "Pipe: id=0x82 type=interrupt max_packet=64 interval=1\r\n");
  EXPECT_EQ(read_text_file(b.log), "initialize\nfree\n");  // no pipe policy, no read
}

TEST(BulkpadFeeder, InterruptOnlyInterfaceNeedsAnyIn) {
  Bench b("bulkpad_interrupt_only", "interrupt_only_interface.txt");
  const std::string device = b.plain_device();
  const WineResult r = wine_run(b.feeder({"--device-path", device, "--no-gamepad"}));
  EXPECT_EQ(r.exit_code, 1);
  // This interface has a bulk OUT and an interrupt IN but no bulk IN, so without --any-in the
  // feeder gives up after listing what it found.
  EXPECT_EQ(r.err, "No BULK IN endpoint found.\r\n");
  EXPECT_EQ(r.out,
            "Interface: class=0 subclass=0 proto=0 endpoints=3\r\n"  // index 2 fails: skipped
            "Pipe: id=0x2 type=bulk max_packet=64 interval=0\r\n"
            "Pipe: id=0x81 type=interrupt max_packet=64 interval=4\r\n");
}

TEST(BulkpadFeeder, PipeZeroNamesNoPipe) {
  Bench b("bulkpad_pipe_zero");
  // bulk_interface.txt does have bulk IN 0x81, yet --pipe=0 gives the no-bulk-IN error, so 0 does
  // not mean "choose for me".
  const WineResult r = wine_run(b.feeder({"--device-path", b.plain_device(), "--pipe=0"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "No BULK IN endpoint found.\r\n");
}

TEST(BulkpadFeeder, AnyInFallsBackAndSurvivesASecondCtrlC) {
  Bench b("bulkpad_any_in", "interrupt_only_interface.txt");
  // The process id in the name keeps concurrent runs off each other's pipe.
  const std::string pipe_name = "padfeed-any-in-" + std::to_string(getpid());
  WineProcess pad = b.start_pad(pipe_name, "data " + hex(run_of(1, 3)) + "\n");
  WineProcessGuard pad_guard{pad};
  ASSERT_TRUE(wine_wait_for_text(pad, 30.0, "ready"));
  WineProcess feeder =
      wine_start(b.feeder({"--device-path", "\\\\.\\pipe\\" + pipe_name, "--any-in", "--no-gamepad"}));
  WineProcessGuard feeder_guard{feeder};
  ASSERT_TRUE(wine_wait_for_text(feeder, 30.0, "Streaming... Press Ctrl+C to stop."));
  ASSERT_TRUE(wine_wait_for_text(pad, 10.0, "played"));
  wine_interrupt(feeder);
  // The 2 ms gap puts the second Ctrl+C into or just after the shutdown the first one began; the
  // exit code must still be 0.
  usleep(2000);
  wine_interrupt(feeder);  // lands during the shutdown or just after it
  const WineResult r = wine_wait(feeder);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "No BULK IN found; falling back to IN pipe 0x81\r\n");
  const std::string log = read_text_file(b.log);
  // The fallback interrupt pipe gets the same first policy write that StreamsCountsAndStopsOnCtrlC
  // expects on the bulk pipe.
  EXPECT_NE(log.find("policy pipe=0x81 type=3 length=4 value=0\n"), std::string::npos) << log;
  EXPECT_EQ(read_pipes(log), std::vector<std::string>{"0x81"}) << log;
  EXPECT_TRUE(log.ends_with("abort pipe=0x81\nfree\n")) << log;
}

// The reads go to the chosen IN pipe and nowhere else: the first bulk IN
// pipe, or the one --pipe names even when another bulk IN pipe comes first.
TEST(BulkpadFeeder, ReadsTheChosenPipe) {
  struct Case {
    std::string name, interface_file;
    std::vector<std::string> args;
    std::string pipe;
  };
  // "interrupt" shows that --pipe may name an interrupt IN pipe, which automatic choice would
  // skip.
  const Case cases[] = {
      {"default", "bulk_interface.txt", {}, "0x81"},
      {"override", "two_bulk_in_interface.txt", {"--pipe=0x83"}, "0x83"},
      {"interrupt", "bulk_interface.txt", {"--pipe=0x82"}, "0x82"},
  };
  for (const Case& c : cases) {
    Bench b("bulkpad_read_pipe_" + c.name, c.interface_file);
    std::vector<std::string> args = c.args;
    args.push_back("--no-gamepad");
    StreamingFeeder s(b, pipe_name("read-pipe-" + c.name), "data " + hex(run_of(1, 3)) + "\n", args);
    ASSERT_TRUE(s.started) << c.name << wine_read_err(s.feeder);
    ASSERT_TRUE(wine_wait_for_text(s.pad, 30.0, "played")) << c.name;
    ASSERT_TRUE(wait_for_more_stats(s.feeder, 1, 30.0)) << c.name;
    const WineResult r = s.stop();
    EXPECT_EQ(r.exit_code, 0) << c.name << r.err;
    EXPECT_TRUE(sum_stats(r.out).saw_packets) << c.name << r.out;
    const std::string log = read_text_file(b.log);
    EXPECT_EQ(read_pipes(log), std::vector<std::string>{c.pipe}) << c.name << log;
    // Several reads of that one pipe show reads being queued again after data arrives, not a
    // single stray read.
    EXPECT_GE(count_of(log, "read pipe=" + c.pipe + "\n"), 6u) << c.name << log;
  }
}

// --pipe is taken as given; WinUSB refuses a pipe the interface does not
// have, and the feeder stops at its first read.
TEST(BulkpadFeeder, PipeTheInterfaceLacksFailsTheFirstRead) {
  Bench b("bulkpad_missing_pipe");
  const WineResult r = wine_run(b.feeder({"--device-path", b.plain_device(), "--pipe=0x83", "--no-gamepad"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "WinUsb_ReadPipe failed: 87\r\nFailed to submit read.\r\n");
  EXPECT_EQ(read_pipes(read_text_file(b.log)), std::vector<std::string>{"0x83 refused"});
}

TEST(BulkpadFeeder, DeviceChoiceMessages) {
  Bench b("bulkpad_device_choice");
  const std::string device = b.plain_device();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  // The first five cases fail while looking for the device; the last two succeed with empty stderr
  // and show which options take precedence.
  const Case cases[] = {
      {{"--instance-id", "USB\\VID_CAFE&PID_4030\\1"}, 1, "No device found for instance id.\r\n"},
      {{"--vid", "0xCAFE", "--pid", "0x4030", "--mi", "2"}, 1, "No device found for VID/PID/MI.\r\n"},
      {{"--vid", "0xCAFE", "--pid", "0x4030"}, 1, "No device found for VID/PID.\r\n"},
      {{"{not-a-guid}"}, 1, "Invalid GUID string.\r\n"},
      {{"{6B29FC40-CA47-1067-B31D-00DD010662DA}"}, 1, "No device found for GUID.\r\n"},
      // The device path wins over every other way of naming a device.
      {{"--vid", "1", "--pid", "2", "--device-path", device, "--list-pipes"}, 0, ""},
      // The USB listing acts before any device is opened.
      {{"--list-usb", "--list-pipes", "--device-path", device}, 0, ""},
  };
  for (const Case& c : cases) {
    const WineResult r = wine_run(b.feeder(c.args));
    EXPECT_EQ(r.exit_code, c.exit_code) << c.args[0];
    EXPECT_EQ(r.err, c.err) << c.args[0];
    // No "Interface:" line proves --list-pipes never ran, because the USB listing finished the run
    // first.
    if (c.args[0] == "--list-usb") {
      EXPECT_EQ(r.out.find("Interface:"), std::string::npos);
    }
  }
}

TEST(BulkpadFeeder, MissingDevicePath) {
  Bench b("bulkpad_missing_device");
  // No server owns this pipe, so opening it fails with error 2 before WinUSB is touched.
  const WineResult r = wine_run(b.feeder({"--device-path", "\\\\.\\pipe\\padfeed-nobody-here"}));
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.err, "CreateFile failed: 2\r\n");
}

TEST(BulkpadFeeder, StreamsCountsAndStopsOnCtrlC) {
  Bench b("bulkpad_stream");
  const auto p13 = make_packet_seq(13, 13 * 250);
  const auto p22 = make_packet_seq(22, 22 * 250);
  std::vector<uint8_t> split_head = run_of(11, 12);
  // Packet 13 is cut after 10 bytes across two transfers; the feeder must rejoin it, so it adds no
  // CRC failure or drop.
  split_head.insert(split_head.end(), p13.begin(), p13.begin() + 10);
  std::vector<uint8_t> split_tail(p13.begin() + 10, p13.end());
  append(split_tail, run_of(14, 14));
  std::vector<uint8_t> with_bad = run_of(15, 15);
  // Packet 16 is built with its check failing, which gives the one crc_fail and one of the drops.
  append(with_bad, make_packet_seq(16, 16 * 250, false));
  append(with_bad, run_of(17, 17));
  std::vector<uint8_t> gap_and_repeat = run_of(20, 20);
  // 20, then 20 and 21 again: 18 and 19 are missing (two drops) and the repeated 20 is the single
  // non_mono.
  append(gap_and_repeat, run_of(20, 21));
  // "error 31" fails a transfer, which comes back as the feeder's only stderr line; the feeder
  // keeps streaming and still receives packets 23 to 25. The 10-byte head of 22 before that error
  // is lost, which is the fourth drop.
  const std::string script = "sleep 300\n"
                             "data " + hex(run_of(1, 10)) + "\n" +
                             "data " + hex(split_head) + "\n" +
                             "data " + hex(split_tail) + "\n" +
                             "zero\n"
                             "data " + hex(with_bad) + "\n" +
                             "data " + hex(gap_and_repeat) + "\n" +
                             "data " + hex(std::vector<uint8_t>(p22.begin(), p22.begin() + 10)) + "\n" +
                             "error 31\n"
                             "data " + hex(run_of(23, 25)) + "\n";
  const std::string pipe_name = "padfeed-stream-" + std::to_string(getpid());

  WineProcess pad = b.start_pad(pipe_name, script);
  WineProcessGuard pad_guard{pad};
  ASSERT_TRUE(wine_wait_for_text(pad, 30.0, "ready"));

  WineProcess feeder = wine_start(b.feeder({"--device-path", "\\\\.\\pipe\\" + pipe_name, "--no-gamepad"}));
  WineProcessGuard feeder_guard{feeder};
  ASSERT_TRUE(wine_wait_for_text(pad, 30.0, "played")) << wine_read_err(feeder);
  // Two more statistics seconds: every count has been printed by then.
  const int lines_at_end = sum_stats(wine_read_out(feeder)).lines;
  int lines = lines_at_end;
  // Polls every 20 ms for up to 500 rounds, about 10 s, until two more statistics pairs appear
  // after the pad finished, so every count is already in the output.
  for (int i = 0; i < 500 && lines < lines_at_end + 2; ++i) {
    usleep(20000);
    lines = sum_stats(wine_read_out(feeder)).lines;
  }
  ASSERT_GE(lines, lines_at_end + 2) << wine_read_out(feeder);
  wine_interrupt(feeder);
  const WineResult r = wine_wait(feeder);
  // The pad's own exit is collected too; exit code 0 means it played its whole script.
  const WineResult served = wine_wait(pad);

  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_NE(r.out.find("Streaming... Press Ctrl+C to stop.\r\n"), std::string::npos) << r.out;
  const Counts c = sum_stats(r.out);
  EXPECT_TRUE(c.saw_packets);
  EXPECT_EQ(c.crc_fail, 1u);  // packet 16
  EXPECT_EQ(c.drops, 4u);     // 16, 18, 19, and 22 whose head the failed transfer cut off
  EXPECT_EQ(c.non_mono, 1u);  // 20 twice
  EXPECT_EQ(r.err, "GetOverlappedResult failed: 31\r\n");
  EXPECT_EQ(served.exit_code, 0);

  const std::string log = read_text_file(b.log);
  // These four policy writes on 0x81 must appear in this exact order, one after another.
  EXPECT_NE(log.find("policy pipe=0x81 type=3 length=4 value=0\n"
                     "policy pipe=0x81 type=2 length=4 value=1\n"
                     "policy pipe=0x81 type=5 length=4 value=1\n"
                     "policy pipe=0x81 type=7 length=4 value=1\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("reset pipe=0x81\n"), std::string::npos);
  EXPECT_EQ(read_pipes(log), std::vector<std::string>{"0x81"}) << log;
  // The reads still queued are cancelled and collected before WinUSB goes.
  EXPECT_TRUE(log.ends_with("abort pipe=0x81\nfree\n")) << log;
}

}  // namespace

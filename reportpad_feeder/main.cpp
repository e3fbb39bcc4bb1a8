// reportpad_feeder: reads a HID gamepad and re-sends its latest state to the
// virtual pad, keys, mouse and state files at a fixed output rate.
#include <windows.h>
#include <mmsystem.h>

#include <cstdio>
#include <iostream>
#include <thread>
#include <vector>

#include "core/button_mapping.h"
#include "core/config_files.h"
#include "core/console_control_win32.h"
#include "core/win_text.h"
#include "reportpad_feeder/command_line.h"
#include "reportpad_feeder/hid_discovery_win32.h"
#include "reportpad_feeder/output_pacer.h"
#include "reportpad_feeder/report_parsing_win32.h"
#include "reportpad_feeder/sample_handoff.h"
#include "reportpad_feeder/stop_request.h"
#include "reportpad_feeder/vigem_link.h"

using namespace reportpad;

namespace {

// Flushed so each line appears at once, even when stdout is redirected.
void write_wide_out(const WideString& text) {
  std::fputws(as_wchar(text), stdout);
  std::fflush(stdout);
}

// Writes the message to stderr and returns the code, so callers can write `return fail(...)`.
int fail(const char* text, int exit_code) {
  std::cerr << text << std::flush;
  return exit_code;
}

void raise_timer_and_priority() {
  // Asks for 1 ms timer resolution so Sleep(1) in the pacer lasts close to 1 ms.
  timeBeginPeriod(1);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

// Exit code for an option error or --help; -1 to go on.
int parse_options(int argc, wchar_t** argv, ReportpadOptions& o) {
  std::vector<WideString> args;
  // argv[0] is included, as the parser receives every argument.
  for (int i = 0; i < argc; ++i) args.push_back(from_wchar(argv[i]));
  WideString error;
  const auto result = parse_reportpad_command_line(args, o, error);
  return reportpad::report_option_pass(result, error, reportpad_usage_text());
}

void list_hid_devices() {
  for (const HidDeviceInfo& d : enumerate_hid_devices(0, 0, 0, 0)) write_wide_out(hid_listing_line(d));
}

// Owns what start-up opens, released in the order shutdown gives.
struct Device {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HidDeviceInfo info;
  // Preparsed data is freed before the handle it was read from is closed.
  ~Device() {
    free_preparsed(info);
    if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
  }
};

// Null rather than INVALID_HANDLE_VALUE marks "none", because CreateEventW returns null on
// failure.
struct Event {
  HANDLE h = nullptr;
  ~Event() {
    if (h) CloseHandle(h);
  }
};

// Returns an exit code (2 no device, 3 open failed, 4 short report) or -1 to go on. An explicit
// path takes precedence over vid/pid/usage selection.
int open_device(const ReportpadOptions& o, Device& device) {
  if (!o.path.empty()) device.info = device_at_path(o.path);
  else device.info = select_hid_device(o.vid, o.pid, o.usage_page, o.usage);
  if (device.info.path.empty()) return fail("No HID device found.\n", 2);
  // Overlapped, because the reader's reads are waited on through the event and cancelled with
  // CancelIoEx.
  device.handle = CreateFileW(as_wchar(device.info.path), GENERIC_READ | GENERIC_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (device.handle == INVALID_HANDLE_VALUE) return fail("CreateFile failed.\n", 3);
  // Capabilities come before the length check so a length of 0 left by discovery can be filled
  // from the caps; if it is still under 8, the result is code 4.
  read_device_capabilities(device.handle, device.info);
  read_missing_ids(device.handle, device.info);
  // Recomputed because read_missing_ids may have just filled ids that were 0.
  device.info.kind = controller_kind_from_ids(device.info.vendor_id, device.info.product_id);
  write_wide_out(opening_line(device.info));
  if (device.info.input_report_length < 8) return fail("Invalid report length.\n", 4);
  return -1;
}

int stream(ReportpadOptions& o, Device& device) {
  KbmSettings kbm;
  if (!o.shared.kbm.empty()) set_config_path(kbm, o.shared.kbm);
  VigemLink pad;
  bool gamepad_enabled = o.shared.gamepad_enabled;
  // From here a console event stops the feeder through the shutdown below,
  // so the virtual pad is never left plugged in.
  install_stop_handler();
  if (gamepad_enabled && !vigem_link_open(pad, o.shared.vigem_dll)) return 5;
  std::vector<uint8_t> buffer(device.info.input_report_length, 0);
  OVERLAPPED overlapped{};
  // Manual-reset and initially non-signalled.
  Event event{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  if (!event.h) return fail("CreateEvent failed.\n", 6);
  overlapped.hEvent = event.h;
  SampleHandoff<ControllerState> h;
  RatesClosure rates = make_rates_closure(h.last_rates_time, h.in_count, h.out_count);
  // Both threads hold references to locals of this function (buffer, overlapped, handoff, pad,
  // kbm), so they must be joined before those are released.
  std::thread reader(reader_loop, make_reader_closure(h.stop, overlapped, device.handle, buffer, device.info,
                                                      h.mutex, h.latest, h.has_state, h.new_data, h.in_count));
  std::thread output(output_loop, make_output_closure(o.upsample_hz, h.stop, h.new_data, h.mutex, h.has_state,
                                                      h.latest, kbm, gamepad_enabled, pad, h.out_count, rates));
  std::cout << "Streaming... Press Ctrl+C to stop.\n" << std::flush;
  wait_for_stop();
  // stop is set before the cancel, so the reader sees it as soon as its cancelled read returns.
  h.stop.store(true);
  // The reader's pending read, named: CancelIo here would cancel only this
  // thread's I/O.
  CancelIoEx(device.handle, &overlapped);
  reader.join();
  output.join();
  // Only after the output thread has ended, so nothing it sends can press the inputs again.
  release_held_inputs();
  CloseHandle(event.h);
  // Cleared so Event's destructor does not close the handle a second time; the handle below is
  // reset to INVALID_HANDLE_VALUE for the same reason.
  event.h = nullptr;
  free_preparsed(device.info);
  CloseHandle(device.handle);
  device.handle = INVALID_HANDLE_VALUE;
  if (gamepad_enabled) vigem_link_close(pad);
  return 0;
}

int run(int argc, wchar_t** argv) {
  // Raised before option parsing, so it applies on every path, including --help.
  raise_timer_and_priority();
  ReportpadOptions o;
  const int parsed = parse_options(argc, argv, o);
  // Any value of 0 or more is an exit code from parsing or --help.
  if (parsed >= 0) return parsed;
  if (o.list_hid) {
    list_hid_devices();
    return 0;
  }
  apply_shared_settings(o.shared);
  apply_shared_paths(o.shared);
  std::cout << "Upsample Hz: " << o.upsample_hz << "\n" << std::flush;
  Device device;
  const int opened = open_device(o, device);
  if (opened >= 0) return opened;
  return stream(o, device);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int exit_code = run(argc, argv);
  // Reached on every return from run, the early error exits included.
  signal_shutdown_finished();
  return exit_code;
}

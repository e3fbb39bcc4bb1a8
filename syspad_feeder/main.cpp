// syspad_feeder: polls an XInput slot and re-sends its latest state to the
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
#include "reportpad_feeder/sample_handoff.h"
#include "reportpad_feeder/stop_request.h"
#include "syspad_feeder/command_line.h"
#include "syspad_feeder/output_pacer.h"

using namespace syspad;

namespace {

// timeBeginPeriod(1) asks for a 1 ms system timer, so the poller's 1 ms sleeps and the paced
// output can keep their rates. The thread priority applies only to the calling thread; the
// priority class applies to the whole process.
void raise_timer_and_priorities() {
  timeBeginPeriod(1);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_TIME_CRITICAL);
}

// Exit code for an option error or --help; -1 to go on.
int parse_options(int argc, wchar_t** argv, SyspadOptions& o) {
  std::vector<WideString> args;
  // The program name is converted too, because the parser expects it at index 0 and skips it.
  for (int i = 0; i < argc; ++i) args.push_back(from_wchar(argv[i]));
  WideString error;
  const auto result = parse_syspad_command_line(args, o, error);
  return reportpad::report_option_pass(result, error, syspad_usage_text());
}

int stream(SyspadOptions& o, int32_t slot) {
  reportpad::apply_shared_paths(o.shared);
  KbmSettings kbm;
  if (!o.shared.kbm.empty()) set_config_path(kbm, o.shared.kbm);
  reportpad::VigemLink pad;
  bool gamepad_enabled = o.shared.gamepad_enabled;
  // From here a console event stops the feeder through the shutdown below,
  // so the virtual pad is never left plugged in.
  reportpad::install_stop_handler();
  // Exit code 5 when the virtual pad cannot be opened. No thread has been started at this point,
  // so there is nothing to join.
  if (gamepad_enabled && !reportpad::vigem_link_open(pad, o.shared.vigem_dll)) return 5;
  reportpad::SampleHandoff<XinputState> h;
  reportpad::RatesClosure rates = reportpad::make_rates_closure(h.last_rates_time, h.in_count, h.out_count);
  // Both threads share the handoff h. The poller stores into h.latest under h.mutex and raises
  // h.new_data, and the output thread takes the state from there. h must outlive both threads,
  // which the joins below ensure.
  std::thread poller(xinput_poll_loop,
                     make_poll_closure(h.stop, slot, h.mutex, h.latest, h.has_state, h.new_data, h.in_count));
  std::thread output(output_loop, make_xinput_output_closure(o.upsample_hz, h.stop, h.new_data, h.mutex,
                                                             h.has_state, h.latest, kbm, gamepad_enabled, pad,
                                                             h.out_count, rates));
  std::cout << streaming_line(slot) << std::flush;
  reportpad::wait_for_stop();
  // Setting stop before the joins ends both loops. Because the joins come first, no output pass
  // can run after the held inputs are released or the pad is closed.
  h.stop.store(true);
  poller.join();
  output.join();
  release_held_inputs();
  if (gamepad_enabled) reportpad::vigem_link_close(pad);
  return 0;
}

int run(int argc, wchar_t** argv) {
  raise_timer_and_priorities();
  SyspadOptions o;
  const int parsed = parse_options(argc, argv, o);
  // -1 means go on; 0 or above is the exit code for --help or an option error.
  if (parsed >= 0) return parsed;
  reportpad::apply_shared_settings(o.shared);
  if (o.list) {
    bool connected[4];
    // --list probes all four slots, prints them and exits without streaming.
    for (uint32_t slot = 0; slot < 4; ++slot) connected[slot] = probe_xinput_slot(slot);
    std::cout << slot_listing(connected) << std::flush;
    return 0;
  }
  int32_t slot = o.index;
  // Any negative index, including the default -1, picks the first slot that answers. Exit code 2
  // when none does.
  if (slot < 0) slot = first_connected_slot();
  if (slot < 0) {
    std::cerr << "No XInput device found.\n" << std::flush;
    return 2;
  }
  return stream(o, slot);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int exit_code = run(argc, argv);
  // This runs after run returns on every path, including the error exits.
  signal_shutdown_finished();
  return exit_code;
}

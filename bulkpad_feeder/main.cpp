// bulkpad_feeder: reads the pad's packet stream from a WinUSB IN pipe and feeds
// the virtual pad, keyboard, mouse and state files, per packet or from the
// paced output thread.
#include <windows.h>
#include <mmsystem.h>
#include <objbase.h>
#include <winusb.h>

#include <array>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bulkpad_feeder/command_line.h"
#include "bulkpad_feeder/console_control_win32.h"
#include "bulkpad_feeder/firmware_commands.h"
#include "bulkpad_feeder/output_chain.h"
#include "bulkpad_feeder/output_pacer.h"
#include "bulkpad_feeder/packet_decoder.h"
#include "bulkpad_feeder/pipe_io.h"
#include "bulkpad_feeder/pipe_io_win32.h"
#include "bulkpad_feeder/stream_stats.h"
#include "bulkpad_feeder/usb_discovery.h"
#include "core/auto_center.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/config_files.h"
#include "core/console_control_win32.h"
#include "core/state_files.h"
#include "core/virtual_pad.h"
#include "core/win_text.h"

namespace {

// Bound on waiting for cancelled reads before their buffers may be freed.
constexpr DWORD kCancelWaitMs = 2000;

void write_out(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);  // a reader of a redirected stdout sees each line live
}

int fail(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
  return 1;
}

int fail_with_error(const char* what) { return fail(what + std::to_string(GetLastError()) + "\n"); }

struct Device {
  HANDLE handle = INVALID_HANDLE_VALUE;
  WINUSB_INTERFACE_HANDLE winusb = nullptr;

  Device() = default;
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;
  ~Device() {
    if (winusb) WinUsb_Free(winusb);
    if (handle != INVALID_HANDLE_VALUE) {
      withdraw_device_handle();
      CloseHandle(handle);
    }
  }
};

struct ReadSlots {
  std::array<ReadSlot, kReadSlotCount> slots;

  ReadSlots() = default;
  ReadSlots(const ReadSlots&) = delete;
  ReadSlots& operator=(const ReadSlots&) = delete;
  ~ReadSlots() {
    for (ReadSlot& s : slots)
      if (s.event) CloseHandle(s.event);
  }
};

// Everything the read loop works on, built once, used on the main thread.
struct StreamContext {
  PacketCarry carry;
  DecoderState state;
  SharedPadSample sample;
  StreamStats stats;
  int64_t frequency = 0;
  int64_t last_line = 0;
};

bool parse_options(int argc, wchar_t** argv, FeederOptions& options) {
  std::vector<WideString> args;
  for (int i = 0; i < argc; ++i) args.push_back(from_wchar(argv[i]));
  WideString error;
  if (parse_command_line(args, options, error)) return true;
  std::fputws(as_wchar(error), stderr);
  std::fflush(stderr);
  return false;
}

void raise_timer_and_priority() {
  timeBeginPeriod(1);
  SetPriorityClass(GetCurrentProcess(), HIGH_PRIORITY_CLASS);
}

DeviceChoice device_choice(const FeederOptions& o) {
  return {o.guid_text, o.vid, o.vid_given, o.pid, o.pid_given, o.mi, o.instance_id, o.device_path};
}

bool resolve_device_path(const FeederOptions& o, WideString& path) {
  if (const char* error = choose_device_path(device_choice(o), path)) return fail(error), false;
  return true;
}

// The configuration records take their paths (an empty option leaves a
// record without a file), the shift button its name, and the process-wide
// settings of the output chain their values.
void set_config_paths(const FeederOptions& o) {
  trigger_8bit = o.trigger_8bit;
  trigger_active_low = o.trigger_active_low;
  trigger_deadzone_pct = o.trigger_deadzone_pct;
  auto_center_params.enabled = o.auto_center;
  auto_center_params.max_pct = o.center_max_pct;
  auto_center_params.stationary_pct = o.center_stationary_pct;
  auto_center_params.hold_ms = o.center_hold_ms;
  if (!o.app_cal.empty()) set_config_path(app_calibration, o.app_cal);
  if (!o.trigger_range.empty()) set_config_path(trigger_range, o.trigger_range);
  if (!o.keybinds.empty()) set_config_path(key_binds, o.keybinds);
  if (!o.remaps.empty()) set_config_path(remaps, o.remaps);
  if (!o.shift_remaps.empty()) {
    set_config_path(shift_remaps, o.shift_remaps);
    set_shift_layer(shift_remaps, true);
  }
  shift_button = resolve_shift_button(o.shift_button);
  if (!o.keystate.empty()) set_config_path(key_state_writer, o.keystate);
  if (!o.axisstate.empty()) set_config_path(axis_state_writer, o.axisstate);
}

bool open_device(const WideString& path, Device& device) {
  device.handle = CreateFileW(as_wchar(path), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OVERLAPPED, nullptr);
  if (device.handle == INVALID_HANDLE_VALUE) return fail_with_error("CreateFile failed: "), false;
  publish_device_handle(device.handle);
  if (!WinUsb_Initialize(device.handle, &device.winusb)) {
    device.winusb = nullptr;
    return fail_with_error("WinUsb_Initialize failed: "), false;
  }
  return true;
}

bool query_interface(const Device& device, InterfaceInfo& iface, std::vector<PipeInfo>& pipes) {
  USB_INTERFACE_DESCRIPTOR desc{};
  if (!WinUsb_QueryInterfaceSettings(device.winusb, 0, &desc))
    return fail_with_error("WinUsb_QueryInterfaceSettings failed: "), false;
  iface = {desc.bInterfaceClass, desc.bInterfaceSubClass, desc.bInterfaceProtocol, desc.bNumEndpoints};
  for (UCHAR i = 0; i < desc.bNumEndpoints; ++i) {
    WINUSB_PIPE_INFORMATION info{};
    if (!WinUsb_QueryPipe(device.winusb, 0, i, &info)) continue;
    pipes.push_back({info.PipeId, static_cast<uint32_t>(info.PipeType), info.MaximumPacketSize, info.Interval});
  }
  return true;
}

bool choose_stream_pipes(const FeederOptions& o, const std::vector<PipeInfo>& pipes, PipeChoice& choice) {
  choice = choose_pipes(pipes, o.pipe_given, o.pipe_override, o.any_in);
  if (choice.fell_back) fail("No BULK IN found; falling back to IN pipe " + hex_or_zero(choice.in_pipe) + "\n");
  if (choice.in_pipe == 0) return fail("No BULK IN endpoint found.\n"), false;
  return true;
}

void set_in_pipe_policies(const Device& device, uint8_t pipe) {
  const std::pair<ULONG, ULONG> policies[] = {
      {PIPE_TRANSFER_TIMEOUT, 0}, {AUTO_CLEAR_STALL, 1}, {ALLOW_PARTIAL_READS, 1}, {RAW_IO, 1}};
  for (auto [policy, value] : policies) WinUsb_SetPipePolicy(device.winusb, pipe, policy, sizeof value, &value);
}

bool create_read_slots(ReadSlots& slots) {
  for (ReadSlot& s : slots.slots) {
    s.event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!s.event) return fail("CreateEvent failed.\n"), false;
  }
  return true;
}

bool submit_all_reads(const Device& device, uint8_t pipe, ReadSlots& slots) {
  for (ReadSlot& s : slots.slots)
    if (!submit_read(device.winusb, pipe, s)) return fail("Failed to submit read.\n"), false;
  return true;
}

// A read still in flight writes into its slot's buffer and signals its
// event: cancel the pipe's reads and collect each one before the slots go.
// False when a read did not end in time; its slot must then stay allocated.
bool cancel_pending_reads(const Device& device, uint8_t pipe, ReadSlots& slots) {
  bool any = false;
  for (const ReadSlot& s : slots.slots) any = any || s.pending;
  if (!any) return true;
  WinUsb_AbortPipe(device.winusb, pipe);
  bool all_ended = true;
  for (ReadSlot& s : slots.slots) {
    if (!s.pending) continue;
    if (WaitForSingleObject(s.event, kCancelWaitMs) != WAIT_OBJECT_0) {
      all_ended = false;
      continue;
    }
    ULONG n = 0;
    WinUsb_GetOverlappedResult(device.winusb, &s.overlapped, &n, FALSE);
    s.pending = false;
  }
  return all_ended;
}

void print_stats_if_due(StreamContext& ctx) {
  const int64_t now = qpc_now();
  const double dt = static_cast<double>(now - ctx.last_line) / static_cast<double>(ctx.frequency);
  if (dt < 1.0) return;
  write_out(format_stats_lines(ctx.stats, dt, out_count.exchange(0)));
  reset_stats(ctx.stats);
  ctx.last_line = now;
}

// Collects one finished read and feeds what it delivered to the decoder.
void collect_read(const Device& device, uint8_t pipe, ReadSlot& slot, StreamContext& ctx, VigemApi* pad) {
  ULONG n = 0;
  const BOOL ok = WinUsb_GetOverlappedResult(device.winusb, &slot.overlapped, &n, FALSE);
  slot.pending = false;
  if (!ok) {
    const DWORD error = GetLastError();
    if (error == ERROR_OPERATION_ABORTED) return;
    fail("GetOverlappedResult failed: " + std::to_string(error) + "\n");
    WinUsb_ResetPipe(device.winusb, pipe);
    drop_carry(ctx.carry);  // the bytes after a failed transfer do not continue the carried packet
    return;
  }
  if (n == 0) return;
  const int64_t ticks = qpc_now();
  feed_stream(ctx.carry, slot.buffer.data(), n, ticks, ticks_to_us(ticks, ctx.frequency), ctx.sample,
              ctx.state, ctx.stats, pad);
}

// What the read loop needs besides the device: the pipes, the firmware
// command file it polls, and the virtual pad (null with --no-gamepad).
struct LoopIo {
  uint8_t in_pipe = 0;
  uint8_t out_pipe = 0;
  FirmwareCommandFile& fwcmd;
  VigemApi* pad = nullptr;
};

// Reads finish in the order they were submitted, so the loop waits on the
// oldest one: the bytes reach the decoder in stream order.
void read_loop(const Device& device, const LoopIo& io, ReadSlots& slots, StreamContext& ctx) {
  size_t oldest = 0;
  while (running.load()) {
    poll_firmware_commands(io.fwcmd, device.winusb, io.out_pipe);
    const double dt = static_cast<double>(qpc_now() - ctx.last_line) / static_cast<double>(ctx.frequency);
    ReadSlot& slot = slots.slots[oldest];
    const DWORD result = WaitForSingleObject(slot.event, stats_wait_ms(dt));
    if (result == WAIT_OBJECT_0) {
      collect_read(device, io.in_pipe, slot, ctx, io.pad);
      if (!running.load()) break;  // no new read once stopping
      if (!submit_read(device.winusb, io.in_pipe, slot)) break;
      oldest = (oldest + 1) % kReadSlotCount;
    } else if (result == WAIT_FAILED) {
      const DWORD error = GetLastError();
      if (error != ERROR_OPERATION_ABORTED) fail("WaitForMultipleObjects failed: " + std::to_string(error) + "\n");
      break;
    }
    print_stats_if_due(ctx);
  }
}

// The kbm file is read once before streaming; its mode switches the key
// binds and the key and mouse remaps from the first packet on.
void load_kbm(const FeederOptions& o, KbmSettings& kbm, DecoderState& state) {
  if (!o.kbm.empty()) set_config_path(kbm, o.kbm);
  state.kbm = &kbm;
  reload_kbm_settings(kbm);
  state.kbm_enabled = kbm.enabled;
  state.mouse_sensitivity = kbm.sensitivity;
  set_kbm_mode(key_binds, remaps, kbm.enabled);
}

int stream(const Device& device, const FeederOptions& o, const PipeChoice& choice, VigemApi* pad) {
  set_in_pipe_policies(device, choice.in_pipe);
  install_console_handler();
  auto ctx = std::make_unique<StreamContext>();
  ctx->frequency = qpc_frequency();
  auto slots = std::make_unique<ReadSlots>();
  if (!create_read_slots(*slots)) return 1;
  KbmSettings kbm;
  FirmwareCommandFile fwcmd;
  fwcmd.path = o.fwcmd;
  double target_hz = o.target_hz;
  bool gamepad_enabled = pad != nullptr;
  std::thread output;
  int exit_code = 1;
  if (submit_all_reads(device, choice.in_pipe, *slots)) {
    load_kbm(o, kbm, ctx->state);
    ctx->last_line = qpc_now();
    if (gamepad_enabled && output_thread_enabled.load()) {
      output = std::thread(output_loop, make_bulk_output_closure(target_hz, ctx->sample, kbm, gamepad_enabled, *pad));
    }
    write_out("Streaming... Press Ctrl+C to stop.\n");
    read_loop(device, {choice.in_pipe, choice.out_pipe, fwcmd, pad}, *slots, *ctx);
    exit_code = 0;
  }
  running.store(false);
  if (output.joinable()) output.join();
  release_held_inputs();
  if (!cancel_pending_reads(device, choice.in_pipe, *slots)) slots.release();  // still owned by the driver
  return exit_code;
}

// The virtual pad, plugged in at start-up and removed at every end after
// that, before the device is closed.
struct PadSession {
  VigemApi api;
  bool started = false;

  PadSession() = default;
  PadSession(const PadSession&) = delete;
  PadSession& operator=(const PadSession&) = delete;
  ~PadSession() {
    if (started) vigem_stop(api);
  }
};

int run(int argc, wchar_t** argv) {
  FeederOptions o;
  if (!parse_options(argc, argv, o)) return 1;
  output_thread_enabled.store(o.gamepad_enabled && o.target_hz > 0.0);
  raise_timer_and_priority();
  if (o.list_usb) {
    list_usb_for_choice(device_choice(o));
    return 0;
  }
  if (!options_name_a_device(o)) {
    write_out(usage_text());
    return 1;
  }
  set_config_paths(o);
  WideString path;
  if (!resolve_device_path(o, path)) return 1;
  Device device;
  if (!open_device(path, device)) return 1;
  InterfaceInfo iface;
  std::vector<PipeInfo> pipes;
  if (!query_interface(device, iface, pipes)) return 1;
  write_out(format_interface_lines(iface, pipes));
  if (o.list_pipes) return 0;
  PipeChoice choice;
  if (!choose_stream_pipes(o, pipes, choice)) return 1;
  PadSession pad;
  if (o.gamepad_enabled) {
    if (!vigem_start(pad.api, o.vigem_dll)) return 1;
    pad.started = true;
  }
  return stream(device, o, choice, o.gamepad_enabled ? &pad.api : nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int exit_code = run(argc, argv);
  signal_shutdown_finished();
  return exit_code;
}

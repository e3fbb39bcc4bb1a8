// The paced output thread of syspad_feeder: each published XInput state and
// each 200 ms tick rebuild the whole report; every pass re-sends the last
// one with the parity dither.
#pragma once

#include "core/auto_center.h"
#include "core/config_files.h"
#include "reportpad_feeder/output_pacer.h"
#include "syspad_feeder/xinput_source.h"

namespace syspad {

using XinputOutputClosure = reportpad::PacedClosure<XinputState>;

XinputOutputClosure make_xinput_output_closure(double& upsample_hz, std::atomic<bool>& stop,
                                               std::atomic<bool>& new_data, std::mutex& mutex, bool& has_state,
                                               XinputState& latest, KbmSettings& kbm, bool& gamepad_enabled,
                                               reportpad::VigemLink& pad, std::atomic<uint64_t>& out_count,
                                               reportpad::RatesClosure& rates);

// The stick centres and their tracks: process-wide, touched by the output
// thread only. The first rebuild resets them once.
struct CentreState {
  reportpad::StickCentre left, right;
  bool captured = false;
  bool reset = true;
};
extern CentreState centre_state;

struct XinputOutputState {
  ConfigTick tick;
  MouseAccumulator mouse;
  XinputState state{};
  bool have_state = false;
  int16_t mouse_rx = 0, mouse_ry = 0;
  X360Report report{};
  bool have_report = false;
};

struct PadButtonSetter {
  const ButtonStates& states;
  uint16_t& word;
};
PadButtonSetter make_pad_button_setter(const ButtonStates& states, uint16_t& word);
// Sets `mask` when the button is pressed and has no key bind.
void set_pad_button(PadButtonSetter& setter, ButtonId id, uint16_t mask);

ButtonStates physical_buttons(const XinputState& s);

// One pass up to the submit; false when there is nothing to submit yet.
bool xinput_output_pass(XinputOutputClosure& c, XinputOutputState& s, uint64_t now);
void output_loop(XinputOutputClosure c);

}  // namespace syspad

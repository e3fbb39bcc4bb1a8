/*
 * Runs one decoded packet through the whole output chain on the calling thread and, when a pad is
 * given, turns it into one virtual-pad report. Sticks are centred and shaped first, and the kbm
 * file is followed whenever its poll is due. Triggers are polarity-corrected, and buttons are
 * mapped and folded with the key binds. The key-state and axis-state files are written before the
 * report. Centres, kbm and mouse state live in DecoderState and carry over from one packet to the
 * next.
 */
#include "bulkpad_feeder/packet_output.h"

#include "bulkpad_feeder/output_chain.h"
#include "core/axis_shaping.h"
#include "core/button_mapping.h"
#include "core/calibration_config.h"
#include "core/output_pacing.h"
#include "core/platform_files.h"
#include "core/state_files.h"

void run_packet_output(const PadPacket& p, DecoderState& st, VigemApi* pad) {
  const uint64_t now = platform_tick_ms();
  StickValues centred, shaped;
  // The stage yields two sets: centred values, taken before shaping, which only reach the
  // axis-state file, and shaped values, which feed the mouse, the axis-state file and the report.
  run_stick_stage(st.center_left, st.center_right, now, {p.lx, p.ly, p.rx, p.ry}, centred, shaped);
  if (st.kbm && config_tick_due(st.last_kbm_poll_ms, now)) {
    follow_kbm_file(*st.kbm, st.kbm_enabled, st.mouse_sensitivity, now);
  }
  // A trigger that rests at 0xFFFF (--trigger-active-low) reads as released
  // here as on the paced thread.
  const uint16_t lt = apply_trigger_polarity(p.lt);
  const uint16_t rt = apply_trigger_polarity(p.rt);
  // Each trigger's pressed state is judged from the packet's click bit together with the
  // polarity-corrected analog value, so the mapping sees both triggers the same way whatever the
  // polarity.
  const ButtonStates src = physical_buttons(p.buttons, p.dpad, trigger_pressed(p.buttons, kLtClickBit, lt),
                                            trigger_pressed(p.buttons, kRtClickBit, rt));
  ButtonStates dst;
  map_buttons(src, dst);
  // The key-state file gets the physical buttons (src), not the remapped ones.
  write_key_state(key_state_writer, src);
  if (st.kbm_enabled) move_mouse_from_stick(st.mouse, shaped.rx, shaped.ry, st.mouse_sensitivity);
  const MappedButtons mapped = fold_mapped_buttons(dst, key_binds);
  const TriggerValues t = shape_triggers(lt, rt, mapped.lt_on, mapped.rt_on);
  write_axis_state(axis_state_writer, shaped.lx, shaped.ly, shaped.rx, shaped.ry, centred.lx, centred.ly,
                   centred.rx, centred.ry, t.lt, t.rt, t.lt_raw, t.rt_raw, mapped.dpad);
  if (pad) {
    // Multiplying by 256 undoes the >> 8 in vigem_send_sample: a value of 200 becomes 51200 and,
    // if the deadzone keeps it, comes back as 200.
    vigem_send_sample(*pad, shaped.lx, shaped.ly, shaped.rx, shaped.ry, static_cast<uint16_t>(t.lt * 256),
                      static_cast<uint16_t>(t.rt * 256), mapped.word, mapped.dpad);
  }
}

void vigem_send_sample(VigemApi& api, int16_t lx, int16_t ly, int16_t rx, int16_t ry, uint16_t lt16,
                       uint16_t rt16, uint32_t buttons, uint16_t dpad) {
  // While the pad is not ready, no report is built or sent.
  if (!api.ready) return;
  X360Report report;
  report.buttons = report_buttons(buttons, dpad);
  // The deadzone works on the 16-bit value, and the report keeps only its high byte.
  report.lt = static_cast<uint8_t>(apply_trigger_deadzone16(lt16) >> 8);
  report.rt = static_cast<uint8_t>(apply_trigger_deadzone16(rt16) >> 8);
  report.lx = lx;
  report.ly = ly;
  report.rx = rx;
  report.ry = ry;
  vigem_submit(api, report);
}

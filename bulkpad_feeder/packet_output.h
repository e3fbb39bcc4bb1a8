// The per-packet output path: without the paced output thread (the default
// --target-hz of 0, or --no-gamepad) every good packet goes through the
// whole chain on the main thread and, with the virtual pad on, becomes one
// report.
#pragma once

#include <cstdint>

#include "bulkpad_feeder/packet_decoder.h"
#include "core/virtual_pad.h"

// The chain for one good packet: calibration reload, auto-centre, stick
// shaping, the 200 ms kbm step, remaps and key binds, key-state file, mouse,
// triggers, axis-state file and the report (when `pad` is not null).
void run_packet_output(const PadPacket& packet, DecoderState& state, VigemApi* pad);

// Builds the report from the packet-layout button word and d-pad word,
// applies the --trigger-deadzone once more on the 16-bit triggers, and
// submits it; nothing while the pad is not plugged in.
void vigem_send_sample(VigemApi& api, int16_t lx, int16_t ly, int16_t rx, int16_t ry, uint16_t lt16,
                       uint16_t rt16, uint32_t buttons, uint16_t dpad);

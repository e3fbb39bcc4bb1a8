// The pad's 28-byte packet stream: CRC check, cutting reads into packets,
// sequence and timing accounting, and the latest good sample for the output
// thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "bulkpad_feeder/stream_stats.h"
#include "core/auto_center.h"
#include "core/config_files.h"
#include "core/input_injection.h"

constexpr size_t kPacketSize = 28;

// Wire layout, little-endian, no padding. Fields are read with the
// read_le_* helpers, never through this struct, so the decoder does not
// depend on the host's byte order or alignment.
#pragma pack(push, 1)
struct PadPacket {
  uint32_t seq;             // +0, one more per packet, wraps
  uint32_t device_time_us;  // +4, device clock, wraps at 2^32
  int16_t lx;               // +8
  int16_t ly;               // +10
  int16_t rx;               // +12
  int16_t ry;               // +14
  uint16_t lt;              // +16
  uint16_t rt;              // +18
  uint32_t buttons;         // +20
  uint16_t dpad;            // +24
  uint16_t crc;             // +26, CRC-16/CCITT-FALSE of bytes 0..25
};
#pragma pack(pop)
static_assert(sizeof(PadPacket) == kPacketSize, "the pad sends 28-byte packets");

uint16_t read_le_u16(const uint8_t* bytes);
uint32_t read_le_u32(const uint8_t* bytes);
int16_t read_le_i16(const uint8_t* bytes);

// Polynomial 0x1021, initial 0xFFFF, not reflected, no final xor.
uint16_t crc16_ccitt_false(const uint8_t* bytes, size_t n);

// The CRCs of `count` packet-sized windows laid end to end from `first`,
// each over its first 26 bytes.
using PacketCrcKernel = void (*)(const uint8_t* first, size_t count, uint16_t* crcs);

// The same values in two forms: byte-wise over several windows side by
// side, and a carry-less-multiply fold (call it only where
// carryless_crc_supported() says the processor has the instruction).
void packet_crcs_plain(const uint8_t* first, size_t count, uint16_t* crcs);
void packet_crcs_carryless(const uint8_t* first, size_t count, uint16_t* crcs);
bool carryless_crc_supported();

// The form the decoder uses, chosen at start-up: the carry-less one where
// the processor has it. Tests set it to run the decoder over either form.
extern PacketCrcKernel packet_crcs;

// The CRC of bytes 0..25 equals the little-endian value at 26..27.
bool packet_is_good(const uint8_t* packet);

PadPacket decode_packet(const uint8_t* packet);

// What one read leaves for the next: the stream's bytes from the first one
// not yet done with (in an aligned stream, the head of a packet that the read
// ended in the middle of; while resynchronising, up to a window and the one
// 28 bytes after it), and how far a resynchronisation has come.
struct PacketCarry {
  uint8_t bytes[2 * kPacketSize] = {};
  size_t fill = 0;
  bool resyncing = false;  // looking for the packets again after a CRC failure
  size_t slid = 0;         // from the bad window that started it to the next window to look at
};

// A failed read or a pipe reset breaks the byte stream: what was carried
// belongs to nothing that follows.
void drop_carry(PacketCarry& carry);

struct DecoderState {
  bool have_seq = false;
  uint32_t last_seq = 0;
  bool have_device_time = false;
  uint32_t last_device_time = 0;
  uint64_t device_time_wraps = 0;
  bool have_offset = false;
  double offset_us = 0.0;  // host time minus extended device time, first good packet
  bool have_host_time = false;
  double last_host_us = 0.0;
  // The per-packet output path's own state.
  KbmSettings* kbm = nullptr;  // wmain's kbm record
  bool kbm_enabled = false;
  double mouse_sensitivity = 8.0;
  uint64_t last_kbm_poll_ms = 0;
  MouseAccumulator mouse;
  AutoCenterState center_left;
  AutoCenterState center_right;
};

// The latest good sample, raw; one relaxed atomic per field.
struct SharedPadSample {
  std::atomic<uint32_t> seq{0};
  std::atomic<uint32_t> device_time_us{0};
  std::atomic<int16_t> lx{0};
  std::atomic<int16_t> ly{0};
  std::atomic<int16_t> rx{0};
  std::atomic<int16_t> ry{0};
  std::atomic<uint16_t> lt{0};
  std::atomic<uint16_t> rt{0};
  std::atomic<uint32_t> buttons{0};
  std::atomic<uint16_t> dpad{0};
  std::atomic<int64_t> host_ticks{0};
  // Set once the first good packet is in: before it the fields are the
  // all-zero start values, not a pad state.
  std::atomic<bool> has_packet{false};
};

struct VigemApi;

// Set once before the read loop: true when the paced output thread, not the
// per-packet path, drives the outputs.
extern std::atomic<bool> output_thread_enabled;

// Hands every whole packet of the carry and `data` to the packet handler.
// All packets of one call share `host_ticks` / `host_us`.
void feed_stream(PacketCarry& carry, const uint8_t* data, size_t len, int64_t host_ticks,
                 double host_us, SharedPadSample& sample, DecoderState& state, StreamStats& stats,
                 VigemApi* pad);

// One packet: CRC check, accounting, publish.
void handle_packet(const uint8_t* packet, int64_t host_ticks, double host_us,
                   SharedPadSample& sample, DecoderState& state, StreamStats& stats, VigemApi* pad);

// handle_packet after the CRC has been checked.
void handle_good_packet(const uint8_t* packet, int64_t host_ticks, double host_us,
                        SharedPadSample& sample, DecoderState& state, StreamStats& stats,
                        VigemApi* pad);

void publish_sample(SharedPadSample& sample, uint32_t seq, uint32_t device_time_us, int16_t lx,
                    int16_t ly, int16_t rx, int16_t ry, uint16_t lt, uint16_t rt, uint32_t buttons,
                    uint16_t dpad, int64_t host_ticks);

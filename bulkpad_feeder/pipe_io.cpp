/*
 * Gives USB interface and pipe records as console text, picks the IN and OUT pipes to use, and
 * provides the read loop's timing arithmetic. That arithmetic covers performance-counter ticks to
 * microseconds and the wait until the next statistics line.
 */
#include "bulkpad_feeder/pipe_io.h"

#include <cstdio>

const char* pipe_type_name(uint32_t type) {
  switch (type) {
    case 0: return "control";
    case 1: return "iso";
    case 2: return "bulk";
    case 3: return "interrupt";
    default: return "unknown";
  }
}

std::string hex_or_zero(unsigned value) {
  if (value == 0) return "0";
  char text[16];
  // 16 bytes hold "0x", up to 8 hex digits of a 32-bit unsigned value, and the terminator.
  std::snprintf(text, sizeof text, "0x%x", value);
  return text;
}

std::string format_interface_lines(const InterfaceInfo& iface, const std::vector<PipeInfo>& pipes) {
  std::string out = "Interface: class=" + hex_or_zero(iface.interface_class) +
                    " subclass=" + hex_or_zero(iface.subclass) + " proto=" + hex_or_zero(iface.protocol) +
                    " endpoints=" + std::to_string(iface.endpoint_count) + "\n";
  for (const PipeInfo& p : pipes) {
    out += "Pipe: id=" + hex_or_zero(p.id) + " type=" + pipe_type_name(p.type) +
           " max_packet=" + std::to_string(p.max_packet) + " interval=" + std::to_string(p.interval) + "\n";
  }
  return out;
}

namespace {

constexpr uint32_t kBulk = 2;
// Bit 7 of the endpoint address marks the direction: 0x81 is IN and 0x01 is OUT.
bool is_in(const PipeInfo& p) { return (p.id & 0x80) != 0; }

template <typename Pred>
const PipeInfo* first_pipe(const std::vector<PipeInfo>& pipes, Pred pred) {
  for (const PipeInfo& p : pipes)
    if (pred(p)) return &p;
  return nullptr;
}

}  // namespace

PipeChoice choose_pipes(const std::vector<PipeInfo>& pipes, bool override_given, uint8_t override_id,
                        bool any_in) {
  PipeChoice c;
  // An override is used as given, without checking it against the listed pipes. Without one, a
  // non-bulk IN pipe is taken only with any_in, and in_pipe stays 0 when nothing qualifies.
  if (override_given) {
    c.in_pipe = override_id;
  } else if (auto bulk_in = first_pipe(pipes, [](auto& p) { return is_in(p) && p.type == kBulk; })) {
    c.in_pipe = bulk_in->id;
  } else if (auto in = any_in ? first_pipe(pipes, is_in) : nullptr) {
    c.in_pipe = in->id;
    c.fell_back = true;
  }
  // For OUT, a bulk pipe is preferred, then any OUT pipe of any type; 0 when there is none.
  auto out = first_pipe(pipes, [](auto& p) { return !is_in(p) && p.type == kBulk; });
  if (!out) out = first_pipe(pipes, [](auto& p) { return !is_in(p); });
  c.out_pipe = out ? out->id : 0;
  return c;
}

double ticks_to_us(int64_t ticks, int64_t frequency) {
  // For example, 5000 ticks at 10000000 Hz give 500 microseconds.
  return static_cast<double>(ticks) * 1000000.0 / static_cast<double>(frequency);
}

uint32_t stats_wait_ms(double dt_s) {
  // The negated test also sends NaN to 0. For example, dt_s 0.25 waits 750 ms, and dt_s 1.0 or
  // more waits 0.
  if (!(dt_s < 1.0)) return 0;
  return static_cast<uint32_t>((1.0 - dt_s) * 1000.0);
}

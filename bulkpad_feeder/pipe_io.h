// The IN pipe's side of the feeder that needs no Windows: pipe records,
// their console lines, the choice of pipes and the read-loop timing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kReadSlotCount = 6;
constexpr size_t kReadBufferSize = 7168;

struct PipeInfo {
  uint8_t id = 0;  // endpoint address; bit 7 set: IN
  uint32_t type = 0;  // 0 control, 1 isochronous, 2 bulk, 3 interrupt
  uint16_t max_packet = 0;
  uint8_t interval = 0;
};

struct InterfaceInfo {
  uint8_t interface_class = 0;
  uint8_t subclass = 0;
  uint8_t protocol = 0;
  uint8_t endpoint_count = 0;
};

const char* pipe_type_name(uint32_t type);

// Lower-case hexadecimal with "0x", except that 0 prints as "0".
std::string hex_or_zero(unsigned value);

// "Interface: ..." and one "Pipe: ..." line per pipe.
std::string format_interface_lines(const InterfaceInfo& iface, const std::vector<PipeInfo>& pipes);

struct PipeChoice {
  uint8_t in_pipe = 0;   // 0: none
  uint8_t out_pipe = 0;  // 0: none
  bool fell_back = false;  // the IN pipe is not bulk (--any-in)
};

PipeChoice choose_pipes(const std::vector<PipeInfo>& pipes, bool override_given, uint8_t override_id,
                        bool any_in);

double ticks_to_us(int64_t ticks, int64_t frequency);

// Milliseconds left until the next statistics instant, `dt_s` seconds after
// the last one.
uint32_t stats_wait_ms(double dt_s);

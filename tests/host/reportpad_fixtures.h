// Report bytes and described devices of tests/data/reportpad for the tests
// of reportpad_feeder's parsers.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hid_description.h"
#include "reportpad_feeder/hid_discovery.h"

inline std::string reportpad_data_text(const std::string& name) {
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/reportpad/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline std::vector<uint8_t> bytes_from_hex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// NAME HEX lines; "#" starts a comment.
inline std::map<std::string, std::vector<uint8_t>> reportpad_reports() {
  std::map<std::string, std::vector<uint8_t>> out;
  std::istringstream in(reportpad_data_text("reports.txt"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    std::string name, hex;
    words >> name >> hex;
    out[name] = bytes_from_hex(hex);
  }
  return out;
}

// The record wmain builds for an opened device of this description; the
// description must outlive it (it is the preparsed data).
inline reportpad::HidDeviceInfo device_from_description(const HidDescription& d) {
  reportpad::HidDeviceInfo info;
  info.path = u"\\\\?\\hid#test";
  info.vendor_id = d.vid;
  info.product_id = d.pid;
  info.usage_page = d.page;
  info.usage = d.usage;
  info.input_report_length = d.length;
  info.kind = reportpad::controller_kind_from_ids(d.vid, d.pid);
  info.preparsed_data = const_cast<HidDescription*>(&d);
  for (const HidValueField& f : d.values)
    info.value_caps.push_back({f.page, false, f.usage, f.usage, f.logical_min, f.logical_max});
  for (const HidButtonField& f : d.buttons) info.button_caps.push_back({f.page, true, f.usage_min, f.usage_max});
  return info;
}

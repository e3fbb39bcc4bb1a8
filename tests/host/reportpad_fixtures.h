// Report bytes and described devices of tests/data/reportpad for the tests
// of reportpad_feeder's parsers.
#pragma once

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/hid_description.h"
#include "platform/reportpad_host.h"
#include "reportpad_feeder/hid_discovery.h"

// A file that is missing or unreadable yields an empty string, because nothing is copied from the
// unopened buffer.
inline std::string reportpad_data_text(const std::string& name) {
  std::ifstream in(std::string(PADFEED_TEST_DATA) + "/reportpad/" + name, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Two hex digits make one byte and an odd last digit is dropped, so "0a1" gives {0x0A}; a pair
// with no leading hex digit makes std::stoul throw.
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
    // A line with one word leaves hex empty and maps its name to no bytes; a repeated name keeps
    // its last line. Only a '#' in the first column starts a comment.
    words >> name >> hex;
    out[name] = bytes_from_hex(hex);
  }
  return out;
}

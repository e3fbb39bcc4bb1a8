// Test control of the host's stand-ins for the library search and loading
// (virtual_pad_win32.cpp): an in-memory file system, environment and program
// folder, and a fake library whose nine entry points record every call.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/virtual_pad.h"

struct HostVigem {
  WideString local_app_data;  // empty: LOCALAPPDATA not set
  WideString exe_dir;
  WideString working_dir = u"C:\\work";  // relative paths are made absolute against it
  WideString system_dir = u"C:\\Windows\\system32";
  std::set<WideString> files;                               // regular files
  std::map<WideString, std::vector<WideString>> listings;   // pattern -> directory names
  std::set<WideString> loadable;                            // paths that load
  std::set<std::string> missing_exports;
  bool alloc_fails = false;
  bool target_alloc_fails = false;
  uint32_t connect_status = kVigemSuccess;
  uint32_t add_status = kVigemSuccess;
  uint32_t update_status = kVigemSuccess;
  // "load <path>", "free_library", then the entry points by name.
  std::vector<std::string> calls;
  std::vector<X360Report> reports;
};

HostVigem& host_vigem();
void host_vigem_reset();

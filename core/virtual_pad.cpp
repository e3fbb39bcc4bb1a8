/*
 * Turns the mapped buttons into the report's button word and drives ViGEmClient.dll through a
 * table of resolved function pointers. find_vigem_dll gathers candidate paths in priority order
 * and returns the first existing file. vigem_load resolves all nine exports, and vigem_start then
 * connects a client and adds a target, setting ready only when every step succeeds. vigem_stop
 * tears down the target, then the client, then the module.
 */
#include "core/virtual_pad.h"

#include <iostream>
#include <type_traits>

#include "core/button_mapping.h"

// Each entry pairs a logical button with its report bit; x360_buttons walks all 15 and ORs in the
// bits of those pressed and unbound.
const std::array<X360ButtonBit, 15> kX360ButtonBits = {{
    {kButtonDpadUp, 0x0001},
    {kButtonDpadDown, 0x0002},
    {kButtonDpadLeft, 0x0004},
    {kButtonDpadRight, 0x0008},
    {kButtonStart, 0x0010},
    {kButtonBack, 0x0020},
    {kButtonL3, 0x0040},
    {kButtonR3, 0x0080},
    {kButtonLB, 0x0100},
    {kButtonRB, 0x0200},
    {kButtonXbox, 0x0400},
    {kButtonA, 0x1000},
    {kButtonB, 0x2000},
    {kButtonX, 0x4000},
    {kButtonY, 0x8000},
}};

const WideView kVigemDllName = u"ViGEmClient.dll";

uint16_t x360_buttons(const ButtonStates& mapped, const KeyBindTable& binds) {
  uint16_t word = 0;
  for (const auto& b : kX360ButtonBits) {
    // A state must equal exactly 1; e.g. with A and B pressed and A bound, the word is 0x2000
    // only.
    if (mapped[static_cast<size_t>(b.id)] == 1 && !is_button_bound(binds, b.id)) word |= b.bit;
  }
  return word;
}

bool trigger_reaches_pad(const ButtonStates& mapped, const KeyBindTable& binds, ButtonId trigger) {
  return mapped[static_cast<size_t>(trigger)] == 1 && !is_button_bound(binds, trigger);
}

namespace {

// Appended to each site-packages folder found, this names the x64 copy of the library inside the
// vgamepad package.
const WideView kVgamepadTail = u"\\vgamepad\\win\\vigem\\client\\x64\\ViGEmClient.dll";

WideString join(WideView a, WideView b) {
  WideString s(a);
  s += b;
  return s;
}

void print_status_failure(const char* what, uint32_t status) {
  std::cerr << what << " failed: 0x" << std::hex << status << std::dec << "\n";
}

// Every entry point with its export name, in the order of the library's table.
template <typename Visit>
void for_each_entry_point(VigemEntryPoints& entry, Visit visit) {
  visit("vigem_alloc", entry.vigem_alloc);
  visit("vigem_free", entry.vigem_free);
  visit("vigem_connect", entry.vigem_connect);
  visit("vigem_disconnect", entry.vigem_disconnect);
  visit("vigem_target_x360_alloc", entry.vigem_target_x360_alloc);
  visit("vigem_target_free", entry.vigem_target_free);
  visit("vigem_target_add", entry.vigem_target_add);
  visit("vigem_target_remove", entry.vigem_target_remove);
  visit("vigem_target_x360_update", entry.vigem_target_x360_update);
}

}  // namespace

bool resolve_vigem_entry_points(void* module, VigemEntryPoints& entry) {
  bool all = true;
  // The generic lambda casts each symbol to that member's own pointer type; a missing export
  // leaves its member null and clears all, but the walk still visits the rest.
  for_each_entry_point(entry, [&](const char* name, auto& fn) {
    fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(platform_library_symbol(module, name));
    all = all && fn != nullptr;
  });
  return all;
}

void add_python_vigem_candidates(std::vector<WideString>& candidates) {
  const WideString local = read_env_var(u"LOCALAPPDATA");
  if (local.empty()) return;
  const WideString packages = join(local, u"\\Packages");
  // The first layout is Packages\<match>\LocalCache\local-packages\Python*, and each match adds
  // one candidate in enumeration order.
  for (const auto& store : list_matching_directories(join(packages, u"\\PythonSoftwareFoundation.Python.*"))) {
    const WideString cache = packages + u"\\" + store + u"\\LocalCache\\local-packages";
    for (const auto& py : list_matching_directories(join(cache, u"\\Python*"))) {
      candidates.push_back(cache + u"\\" + py + u"\\site-packages" + WideString(kVgamepadTail));
    }
  }
  // The second layout, Programs\Python\Python*\Lib\site-packages, is searched after every Packages
  // candidate.
  const WideString programs = join(local, u"\\Programs\\Python");
  for (const auto& py : list_matching_directories(join(programs, u"\\Python*"))) {
    candidates.push_back(programs + u"\\" + py + u"\\Lib\\site-packages" + WideString(kVgamepadTail));
  }
}

WideString vigem_option_file(const WideString& option_path) {
  return option_path.empty() ? WideString() : full_path(option_path);
}

WideString find_vigem_dll(const WideString& option_path) {
  std::vector<WideString> candidates;
  const WideString option_file = vigem_option_file(option_path);
  if (!option_file.empty()) candidates.push_back(option_file);
  const WideString exe_dir = exe_directory();
  if (!exe_dir.empty()) candidates.push_back(exe_dir + u"\\" + WideString(kVigemDllName));
  add_python_vigem_candidates(candidates);
  // The first existing file wins, so the option's file beats the exe folder, which beats any
  // vgamepad copy.
  for (const auto& c : candidates) {
    if (is_regular_file(c)) return c;
  }
  // The bare name comes last and only where the loader will look for it:
  // the program's folder (covered above) and the system folder.
  const WideString system_dir = system_directory();
  if (!system_dir.empty() && is_regular_file(system_dir + u"\\" + WideString(kVigemDllName))) {
    // The bare name is returned, not the system path, so platform_load_library applies its
    // bare-name search.
    return WideString(kVigemDllName);
  }
  return {};
}

bool vigem_load(VigemApi& api, const WideString& path) {
  // When a module is already loaded this returns true without looking at path, so a second call
  // never loads another file.
  if (api.module) return true;
  api.module = platform_load_library(path);
  if (!api.module) return false;
  if (resolve_vigem_entry_points(api.module, api.entry)) return true;
  // Unloading also clears the partly resolved entry points, leaving api as if nothing had been
  // loaded.
  vigem_unload(api);
  return false;
}

bool vigem_start(VigemApi& api, const WideString& option_path) {
  const WideString path = find_vigem_dll(option_path);
  if (path.empty()) {
    std::cerr << "ViGEmClient.dll not found. Provide --vigem-dll=PATH or place it next to the exe.\n";
    return false;
  }
  if (!vigem_load(api, path)) {
    std::cerr << "Failed to load ViGEmClient.dll.\n";
    return false;
  }
  // Each early return below leaves ready false and keeps what was already allocated; vigem_stop
  // frees it, so it also serves as the cleanup for a failed start.
  api.client = api.entry.vigem_alloc();
  if (!api.client) {
    std::cerr << "vigem_alloc failed.\n";
    return false;
  }
  const uint32_t connected = api.entry.vigem_connect(api.client);
  if (connected != kVigemSuccess) {
    print_status_failure("vigem_connect", connected);
    return false;
  }
  api.target = api.entry.vigem_target_x360_alloc();
  if (!api.target) {
    std::cerr << "vigem_target_x360_alloc failed.\n";
    return false;
  }
  const uint32_t added = api.entry.vigem_target_add(api.client, api.target);
  if (added != kVigemSuccess) {
    print_status_failure("vigem_target_add", added);
    return false;
  }
  api.ready = true;
  return true;
}

void vigem_submit(VigemApi& api, const X360Report& report) {
  if (!api.ready) return;
  const uint32_t status = api.entry.vigem_target_x360_update(api.client, api.target, report);
  // Only the first failing update prints; later failures stay silent.
  if (status != kVigemSuccess && !api.update_error_reported) {
    print_status_failure("vigem_target_x360_update", status);
    api.update_error_reported = true;
  }
}

void vigem_stop(VigemApi& api) {
  // The target is removed from the client and then freed, and both happen before the client
  // disconnects.
  if (api.client && api.target) {
    api.entry.vigem_target_remove(api.client, api.target);
    api.entry.vigem_target_free(api.target);
    api.target = nullptr;
  }
  if (api.client) {
    api.entry.vigem_disconnect(api.client);
    api.entry.vigem_free(api.client);
    api.client = nullptr;
  }
  vigem_unload(api);
  api.ready = false;
}

void vigem_unload(VigemApi& api) {
  if (!api.module) return;
  platform_free_library(api.module);
  api.module = nullptr;
  // No entry point may outlive the module it points into.
  api.entry = VigemEntryPoints{};
}

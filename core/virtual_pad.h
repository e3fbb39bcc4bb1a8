// The virtual Xbox 360 pad: the report every feeder hands to ViGEmClient.dll,
// the button bits of the logical buttons, the library's entry points and
// their lookup (shared by every client of the library), and bulkpad_feeder's
// client, which finds, loads and drives it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/config_files.h"
#include "core/wide_text.h"

// Same layout as XINPUT_GAMEPAD.
#pragma pack(push, 1)
struct X360Report {
  uint16_t buttons = 0;
  uint8_t lt = 0;
  uint8_t rt = 0;
  int16_t lx = 0;
  int16_t ly = 0;  // positive up
  int16_t rx = 0;
  int16_t ry = 0;  // positive up
};
#pragma pack(pop)
static_assert(sizeof(X360Report) == 12, "X360Report is the 12-byte gamepad state");

struct X360ButtonBit {
  ButtonId id;
  uint16_t bit;
};

// The 15 buttons that reach the report; 0x0800 stays clear, LT and RT drive
// the trigger values, EX1..EX9 and TOUCHPAD never reach the pad.
extern const std::array<X360ButtonBit, 15> kX360ButtonBits;

// Report rule: a button's bit is set when it is pressed in the mapped set
// and has no active key bind.
uint16_t x360_buttons(const ButtonStates& mapped, const KeyBindTable& binds);

// Whether LT or RT feeds its value to the trigger shaping (pressed in the
// mapped set and not bound); otherwise the trigger value is 0.
bool trigger_reaches_pad(const ButtonStates& mapped, const KeyBindTable& binds, ButtonId trigger);

constexpr uint32_t kVigemSuccess = 0x20000000;

using VigemProc = void (*)();
using VigemAllocFn = void* (*)();
using VigemFreeFn = void (*)(void* client);
using VigemConnectFn = uint32_t (*)(void* client);
using VigemDisconnectFn = void (*)(void* client);
using VigemTargetX360AllocFn = void* (*)();
using VigemTargetFreeFn = void (*)(void* target);
using VigemTargetAddFn = uint32_t (*)(void* client, void* target);
using VigemTargetRemoveFn = uint32_t (*)(void* client, void* target);
using VigemTargetX360UpdateFn = uint32_t (*)(void* client, void* target, X360Report report);

// The nine entry points of ViGEmClient.dll that every client of it uses, in
// the order of the library's table.
struct VigemEntryPoints {
  VigemAllocFn vigem_alloc = nullptr;
  VigemFreeFn vigem_free = nullptr;
  VigemConnectFn vigem_connect = nullptr;
  VigemDisconnectFn vigem_disconnect = nullptr;
  VigemTargetX360AllocFn vigem_target_x360_alloc = nullptr;
  VigemTargetFreeFn vigem_target_free = nullptr;
  VigemTargetAddFn vigem_target_add = nullptr;
  VigemTargetRemoveFn vigem_target_remove = nullptr;
  VigemTargetX360UpdateFn vigem_target_x360_update = nullptr;
};

// Looks up all nine by their export names in a loaded module; true when
// every one was found. A missing one is left null, the others are set.
bool resolve_vigem_entry_points(void* module, VigemEntryPoints& entry);

// bulkpad_feeder's client: the library stays loaded only with all nine
// entry points, and a failed report update is printed once.
struct VigemApi {
  void* module = nullptr;
  VigemEntryPoints entry;
  void* client = nullptr;
  void* target = nullptr;
  bool ready = false;  // plugged in: reports are sent only while true
  bool update_error_reported = false;
};

// --- Windows layer (virtual_pad_win32.cpp) --------------------------------
WideString read_env_var(WideView name);  // empty when not set
WideString exe_directory();              // no trailing separator; empty when unknown
WideString system_directory();           // empty when unknown
bool is_regular_file(const WideString& path);
// The path made absolute against the working folder (GetFullPathNameW);
// empty when it cannot be.
WideString full_path(const WideString& path);
// Names of the directories that match a FindFirstFileW pattern, in the order
// the file system returns them.
std::vector<WideString> list_matching_directories(const WideString& pattern);
// A path with a folder loads from exactly that full path, its own
// dependencies from its folder and the system folder only; a bare name only
// from the program's folder and the system folder. Never the current
// directory or PATH.
void* platform_load_library(const WideString& path);
VigemProc platform_library_symbol(void* module, const char* name);
void platform_free_library(void* module);

// --- The client -----------------------------------------------------------
extern const WideView kVigemDllName;

// The places where the vgamepad package keeps its copy, that exist as folders.
void add_python_vigem_candidates(std::vector<WideString>& candidates);

// The file a --vigem-dll value names, as every client tests and loads it:
// absolute against the working folder, so that a bare name is the file of
// that folder and never one that the library search finds elsewhere. Empty
// for an empty value, or when the path cannot be made absolute.
WideString vigem_option_file(const WideString& option_path);

// The option's file, the program's folder, the vgamepad places, and last
// the bare name when the system folder holds it: the first existing file,
// or empty.
WideString find_vigem_dll(const WideString& option_path);

// Loads the library and resolves the nine entry points; with any missing the
// library is unloaded and every entry point cleared.
bool vigem_load(VigemApi& api, const WideString& path);
// Finds and loads the library, connects a client and plugs in an X360
// target; each failure prints its line on stderr and gives false.
bool vigem_start(VigemApi& api, const WideString& option_path);
void vigem_submit(VigemApi& api, const X360Report& report);
// Unplugs and frees what exists (target before client before library).
void vigem_stop(VigemApi& api);
void vigem_unload(VigemApi& api);

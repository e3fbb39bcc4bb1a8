// Stand-in for the virtual-bus client library. Every call and every
// submitted report is appended to the file named by VIGEM_STANDIN_LOG, one
// flushed line each. VIGEM_STANDIN_FAIL names steps to fail, comma
// separated: "alloc", "target_alloc" (null results), "connect=HEX",
// "add=HEX", "update=HEX" (that status instead of success).
#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Status returned by every step that VIGEM_STANDIN_FAIL does not give another status for;
// vigem_target_remove always returns it.
constexpr uint32_t kSuccess = 0x20000000;

#pragma pack(push, 1)
// Packed so the report passed by value keeps the 12-byte layout that the static_assert checks: two
// bytes of buttons, one byte per trigger, two bytes per axis.
struct Report {
  uint16_t buttons;
  uint8_t lt, rt;
  int16_t lx, ly, rx, ry;
};
#pragma pack(pop)
static_assert(sizeof(Report) == 12, "gamepad report");

// Only their addresses are used: they are the client and target handed out, and each call's ok=
// field compares against them.
int g_client, g_target;

std::string env(const char* name) {
  char buf[1024];
  const DWORD n = GetEnvironmentVariableA(name, buf, sizeof buf);
  // Yields an empty string when the variable is unset or empty, or when its value needs more than
  // the 1024-byte buffer, since the call then returns the size it needs.
  return (n == 0 || n >= sizeof buf) ? std::string() : std::string(buf, n);
}

void log_line(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Opens and closes the log for each line, so every line is on disk before the call returns;
// without VIGEM_STANDIN_LOG nothing is written.
void log_line(const char* fmt, ...) {
  const std::string path = env("VIGEM_STANDIN_LOG");
  if (path.empty()) return;
  FILE* f = std::fopen(path.c_str(), "ab");
  if (!f) return;
  va_list args;
  va_start(args, fmt);
  std::vfprintf(f, fmt, args);
  va_end(args);
  std::fputc('\n', f);
  std::fclose(f);
}

// The failure asked for a step: true for a bare "step", or true with
// `status` set for "step=HEX".
bool fail_requested(const char* step, uint32_t* status) {
  // Commas around both the list and the key make only whole entries match: ",alloc," is found in
  // ",alloc,add=C0000001," but not in ",target_alloc,".
  std::string asked(1, ',');
  asked += env("VIGEM_STANDIN_FAIL");
  asked += ',';
  std::string key(1, ',');
  key += step;
  // Asked with a status, the key ends in '=', so a bare "connect" entry leaves the step
  // succeeding.
  key += status ? '=' : ',';
  const size_t at = asked.find(key);
  if (at == std::string::npos) return false;
  // Reads hex after the '=' up to the next comma, so "add=C0000001" gives 0xC0000001.
  if (status) *status = static_cast<uint32_t>(std::strtoul(asked.c_str() + at + key.size(), nullptr, 16));
  return true;
}

uint32_t status_of(const char* step) {
  uint32_t status = kSuccess;
  fail_requested(step, &status);
  return status;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) log_line("attach");
  if (reason == DLL_PROCESS_DETACH) log_line("detach");
  return TRUE;
}

__declspec(dllexport) void* vigem_alloc() {
  log_line("vigem_alloc");
  return fail_requested("alloc", nullptr) ? nullptr : &g_client;
}

__declspec(dllexport) void vigem_free(void* client) { log_line("vigem_free ok=%d", client == &g_client); }

__declspec(dllexport) uint32_t vigem_connect(void* client) {
  log_line("vigem_connect ok=%d", client == &g_client);
  return status_of("connect");
}

__declspec(dllexport) void vigem_disconnect(void* client) {
  log_line("vigem_disconnect ok=%d", client == &g_client);
}

__declspec(dllexport) void* vigem_target_x360_alloc() {
  log_line("vigem_target_x360_alloc");
  return fail_requested("target_alloc", nullptr) ? nullptr : &g_target;
}

__declspec(dllexport) void vigem_target_free(void* target) {
  log_line("vigem_target_free ok=%d", target == &g_target);
}

__declspec(dllexport) uint32_t vigem_target_add(void* client, void* target) {
  log_line("vigem_target_add ok=%d", client == &g_client && target == &g_target);
  return status_of("add");
}

__declspec(dllexport) uint32_t vigem_target_remove(void* client, void* target) {
  log_line("vigem_target_remove ok=%d", client == &g_client && target == &g_target);
  return kSuccess;
}

#ifndef VIGEM_STANDIN_OMIT_UPDATE
// Left out under VIGEM_STANDIN_OMIT_UPDATE, so the library then has no such export.
__declspec(dllexport) uint32_t vigem_target_x360_update(void* client, void* target, Report r) {
  log_line("vigem_target_x360_update ok=%d buttons=%04x lt=%u rt=%u lx=%d ly=%d rx=%d ry=%d",
           client == &g_client && target == &g_target, r.buttons, r.lt, r.rt, r.lx, r.ly, r.rx, r.ry);
  return status_of("update");
}
#endif

}  // extern "C"

// Stand-in for XInput 9.1.0 under Wine (WINEDLLOVERRIDES=xinput9_1_0=n).
// The file named by PADFEED_XINPUT_SCRIPT holds lines
//   SLOT AT_MS BUTTONS_HEX LT RT LX LY RX RY     (a state from AT_MS on)
//   SLOT AT_MS gone                              (unplugged from AT_MS on)
// with AT_MS counted from the first call. A slot answers with its latest
// due line; before its first one, and for slots 4 and above, it is not
// connected (1167).
#include <windows.h>
#include <xinput.h>

#include <cstdio>
#include <mutex>
#include <string_view>
#include <vector>

namespace {

struct Line {
  unsigned slot = 0;
  unsigned long at_ms = 0;
  bool gone = false;
  XINPUT_GAMEPAD pad{};
};

std::once_flag g_once;
std::vector<Line> g_lines;
ULONGLONG g_start = 0;
DWORD g_packet = 0;

void load() {
  g_start = GetTickCount64();
  wchar_t path[1024];
  const DWORD n = GetEnvironmentVariableW(L"PADFEED_XINPUT_SCRIPT", path, 1024);
  if (n == 0 || n >= 1024) return;
  FILE* f = _wfopen(path, L"r");
  if (!f) return;
  char text[256];
  while (std::fgets(text, sizeof text, f)) {
    Line l;
    unsigned buttons = 0, lt = 0, rt = 0;
    int lx = 0, ly = 0, rx = 0, ry = 0;
    char word[16] = {};
    if (std::sscanf(text, "%u %lu %15s", &l.slot, &l.at_ms, word) == 3 && std::string_view(word) == "gone") {
      l.gone = true;
    } else if (std::sscanf(text, "%u %lu %x %u %u %d %d %d %d", &l.slot, &l.at_ms, &buttons, &lt, &rt, &lx, &ly, &rx,
                           &ry) == 9) {
      l.pad = {static_cast<WORD>(buttons), static_cast<BYTE>(lt), static_cast<BYTE>(rt), static_cast<SHORT>(lx),
               static_cast<SHORT>(ly),     static_cast<SHORT>(rx), static_cast<SHORT>(ry)};
    } else {
      continue;
    }
    g_lines.push_back(l);
  }
  std::fclose(f);
}

}  // namespace

extern "C" __declspec(dllexport) DWORD WINAPI XInputGetState(DWORD slot, XINPUT_STATE* state) {
  std::call_once(g_once, load);
  const ULONGLONG elapsed = GetTickCount64() - g_start;
  const Line* due = nullptr;
  for (const Line& l : g_lines)
    if (l.slot == slot && l.at_ms <= elapsed) due = &l;
  if (!due || due->gone) return ERROR_DEVICE_NOT_CONNECTED;
  state->dwPacketNumber = ++g_packet;
  state->Gamepad = due->pad;
  return ERROR_SUCCESS;
}

// Plays a HID pad's input reports for the end-to-end tests: serves every
// client of \\.\pipe\NAME (message mode, one message per report) and, unless
// LINK is "-", makes the device interface path \\?\LINK open that pipe, the
// way a present HID interface opens its device.
//
// hid_pipe_server.exe NAME LINK SCRIPT
// Script lines, played to each client from its connection on:
//   "report HEX", "sleep MS", "repeat COUNT MS HEX" (COUNT reports MS apart).
// A client that goes away ends its playing; the server runs until killed.
#include <windows.h>
#include <winternl.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::string> g_script;

std::vector<unsigned char> parse_hex(const std::string& text) {
  std::vector<unsigned char> out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (size_t i = 0; i + 1 < text.size() && text[i] > ' '; i += 2)
    out.push_back(static_cast<unsigned char>(nibble(text[i]) * 16 + nibble(text[i + 1])));
  return out;
}

bool send(HANDLE pipe, const std::vector<unsigned char>& m) {
  DWORD written = 0;
  return WriteFile(pipe, m.data(), static_cast<DWORD>(m.size()), &written, nullptr) != 0;
}

bool play_line(HANDLE pipe, const std::string& line) {
  unsigned long a = 0, b = 0;
  char hex[4096];
  if (std::sscanf(line.c_str(), "sleep %lu", &a) == 1) {
    Sleep(a);
    return true;
  }
  if (std::sscanf(line.c_str(), "report %4095s", hex) == 1) return send(pipe, parse_hex(hex));
  if (std::sscanf(line.c_str(), "repeat %lu %lu %4095s", &a, &b, hex) == 3) {
    const auto bytes = parse_hex(hex);
    for (unsigned long i = 0; i < a; ++i) {
      if (!send(pipe, bytes)) return false;
      Sleep(b);
    }
  }
  return true;
}

void serve(HANDLE pipe) {
  for (const std::string& line : g_script)
    if (!play_line(pipe, line)) break;
  while (PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr)) Sleep(20);
  DisconnectNamedPipe(pipe);
  CloseHandle(pipe);
}

using CreateLinkFn = NTSTATUS(NTAPI*)(PHANDLE, ACCESS_MASK, POBJECT_ATTRIBUTES, PUNICODE_STRING);

// A permanent object-manager link \??\LINK -> \Device\NamedPipe\NAME.
bool make_link(const std::wstring& link, const std::wstring& name) {
  const auto create = reinterpret_cast<CreateLinkFn>(
      reinterpret_cast<void (*)()>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "NtCreateSymbolicLinkObject")));
  if (!create) return false;
  std::wstring link_path = L"\\??\\" + link, target = L"\\Device\\NamedPipe\\" + name;
  UNICODE_STRING u_link{static_cast<USHORT>(link_path.size() * 2), static_cast<USHORT>(link_path.size() * 2),
                        link_path.data()};
  UNICODE_STRING u_target{static_cast<USHORT>(target.size() * 2), static_cast<USHORT>(target.size() * 2),
                          target.data()};
  OBJECT_ATTRIBUTES attr;
  InitializeObjectAttributes(&attr, &u_link, OBJ_CASE_INSENSITIVE | OBJ_PERMANENT, nullptr, nullptr);
  HANDLE h = nullptr;
  const NTSTATUS status = create(&h, 0xF0001, &attr, &u_target);
  // A link that an earlier run of the same test left names the same pipe.
  const bool made = status == 0 || status == static_cast<NTSTATUS>(0xC0000035);
  if (!made) std::fprintf(stderr, "link status %lx\n", static_cast<unsigned long>(status));
  return made;
}

HANDLE new_instance(const std::wstring& path) {
  return CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT,
                          PIPE_UNLIMITED_INSTANCES, 1 << 16, 1 << 16, 0, nullptr);
}

// Waits for a client on `pipe`, hands it to a player and waits on a new
// instance, until an instance cannot be made. Two of these listen side by
// side: while one hands off its client and makes its next instance, the
// other still waits, so a program that opens the device again right after
// closing it (enumeration, then the read) always finds a listener.
void listen(std::wstring path, HANDLE pipe) {
  for (; pipe != INVALID_HANDLE_VALUE; pipe = new_instance(path)) {
    if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) {
      CloseHandle(pipe);
      continue;
    }
    std::thread(serve, pipe).detach();
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fputs("usage: hid_pipe_server NAME LINK SCRIPT\n", stderr);
    return 2;
  }
  std::ifstream script(argv[3]);
  for (std::string line; std::getline(script, line);) g_script.push_back(line);
  const std::wstring name = argv[1], link = argv[2];
  const std::wstring path = L"\\\\.\\pipe\\" + name;
  // The pipe exists before the link: an old link of the same name then
  // resolves, and its creation reports the collision instead of a missing path.
  HANDLE first = new_instance(path), second = new_instance(path);
  if (first == INVALID_HANDLE_VALUE || second == INVALID_HANDLE_VALUE) return 1;
  if (link != L"-" && !make_link(link, name)) {
    std::fputs("link failed\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  std::thread(listen, path, second).detach();
  listen(path, first);
  return 1;
}

// Plays a pad's IN transfers for the end-to-end tests: serves one client on
// a message-mode named pipe, one message per transfer, tagged for the
// stand-in winusb.dll ('D' data, 'Z' zero-length, 'E' error code).
//
// pad_pipe_server.exe PIPE_NAME SCRIPT
// Script lines: "data HEX", "zero", "error CODE", "sleep MS", and
// "await PATH", which holds the script until the file PATH exists (or 120 s
// pass), so a test can let the pad go on once it has seen what it waits
// for. After the script the pipe stays open until the client closes it (or
// 120 s pass).
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool write_message(HANDLE pipe, const std::vector<unsigned char>& message) {
  DWORD written = 0;
  return WriteFile(pipe, message.data(), static_cast<DWORD>(message.size()), &written, nullptr) != 0;
}

std::vector<unsigned char> parse_hex(const char* text) {
  std::vector<unsigned char> out;
  auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
  for (; text[0] && text[1] && text[0] != '\n' && text[0] != '\r'; text += 2)
    out.push_back(static_cast<unsigned char>(nibble(text[0]) * 16 + nibble(text[1])));
  return out;
}

void await_file(const char* line) {
  std::string path(line);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  for (int i = 0; i < 12000 && GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(10);
}

bool play_line(HANDLE pipe, const char* line) {
  unsigned long value = 0;
  if (std::string(line).rfind("await ", 0) == 0) {
    await_file(line + 6);
    return true;
  }
  if (std::sscanf(line, "sleep %lu", &value) == 1) {
    Sleep(value);
    return true;
  }
  if (std::sscanf(line, "error %lu", &value) == 1) {
    std::vector<unsigned char> m{'E'};
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(value >> (8 * i)));
    return write_message(pipe, m);
  }
  if (std::string(line).rfind("zero", 0) == 0) return write_message(pipe, {'Z'});
  if (std::string(line).rfind("data ", 0) == 0) {
    std::vector<unsigned char> m{'D'};
    const auto bytes = parse_hex(line + 5);
    m.insert(m.end(), bytes.begin(), bytes.end());
    return write_message(pipe, m);
  }
  return true;
}

void hold_until_closed(HANDLE pipe) {
  for (int i = 0; i < 6000; ++i) {
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, nullptr, nullptr)) return;
    Sleep(20);
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fputs("usage: pad_pipe_server PIPE_NAME SCRIPT\n", stderr);
    return 2;
  }
  const std::wstring name = std::wstring(L"\\\\.\\pipe\\") + argv[1];
  HANDLE pipe = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX,
                                 PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1, 1 << 20,
                                 1 << 20, 0, nullptr);
  if (pipe == INVALID_HANDLE_VALUE) {
    std::fprintf(stderr, "CreateNamedPipe failed: %lu\n", GetLastError());
    return 1;
  }
  FILE* script = _wfopen(argv[2], L"r");
  if (!script) {
    std::fputs("cannot open the script\n", stderr);
    return 1;
  }
  std::puts("ready");
  std::fflush(stdout);
  if (!ConnectNamedPipe(pipe, nullptr) && GetLastError() != ERROR_PIPE_CONNECTED) return 1;
  std::puts("connected");
  std::fflush(stdout);
  static char line[65536];
  int played = 0;
  while (std::fgets(line, sizeof line, script)) {
    if (!play_line(pipe, line)) break;
    ++played;
  }
  std::fclose(script);
  std::printf("played %d\n", played);
  std::fflush(stdout);
  hold_until_closed(pipe);
  CloseHandle(pipe);
  return 0;
}

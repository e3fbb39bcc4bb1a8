// Stand-in for the helper program: appends its command line (as it came,
// and as the C runtime splits it) to kiva64.log beside itself, then ends.
#include <windows.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string log = path;
  log = log.substr(0, log.find_last_of('\\') + 1) + "kiva64.log";
  if (FILE* f = std::fopen(log.c_str(), "ab")) {
    std::fprintf(f, "line=%s\n", GetCommandLineA());
    for (int i = 1; i < argc; ++i) std::fprintf(f, "arg%d=%s\n", i, argv[i]);
    std::fclose(f);
  }
  return 0;
}

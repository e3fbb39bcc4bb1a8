// Runs the commands of the command line, separated by "+", in order.
#include <exception>

#include "probe.h"

int main(int argc, char** argv) {
  // Starts with one empty command so arguments before the first "+" have a place; empty runs such
  // as "+ +" are skipped.
  std::vector<TArgs> commands(1);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "+")
      commands.emplace_back();
    else
      commands.back().push_back(argv[i]);
  }
  for (const TArgs& command : commands) {
    if (command.empty()) continue;
    const TArgs args(command.begin() + 1, command.end());
    try {
      // Device commands are tried first; an unknown name stops the run with exit code 2, while an
      // exception is printed and the run goes on.
      if (!RunDeviceCommand(command[0], args) && !RunSystemCommand(command[0], args)) {
        Emit("unknown", command[0]);
        return 2;
      }
    } catch (const std::exception& e) {
      Emit("error", e.what());
    }
  }
  return 0;
}

// Setup's entry: the window program with its two optional arguments.
#include <windows.h>

#include <cstdlib>

#include "setup/SetupF.h"

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) { return RunSetup(instance, __argc, __argv); }

// The program unit: the window and its message loop until the window closes.
#include "setup/SetupF.h"

int RunSetup(HINSTANCE instance, int argc, char** argv) {
  RegisterControlClasses(instance);
  TDrawGrid::Register(instance);
  TfrmSetup::Register(instance);
  TfrmSetup frmSetup(instance, argc, argv);
  if (!frmSetup.Handle()) return 1;
  frmSetup.Show(SW_SHOWNORMAL);
  MSG message{};
  while (GetMessageA(&message, nullptr, 0, 0) > 0) {
    // Tab, Escape and the arrow keys between the controls.
    if (IsDialogMessageA(frmSetup.Handle(), &message)) continue;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return static_cast<int>(message.wParam);
}

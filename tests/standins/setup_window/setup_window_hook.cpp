// Looks at Setup's window from inside its process, where fonts can be asked
// for (Wine does not pass WM_GETFONT between processes): a message hook that
// the GUI driver sets on the window's thread. On the message
// "PadfeedSetupInspect" it writes inspect.txt beside this DLL, key=value
// lines: whether the form, the grid and the labels share one font, whether
// each label's text fits its width in that font, and which font the grid
// really paints its cells with and which cell texts it clips. On
// "PadfeedSetupTakeCapture" another window of the program (the form) takes
// the mouse capture, as a window that begins its own drag does, and lets it
// go again; the file names the window that held the capture before and the
// one that took it.
#include <windows.h>

#include <cstdio>
#include <string>

#include "../setup_probe/import_patch.h"

namespace {

struct TSearch {
  const char* className;
  const char* caption;
  HWND found;
};

BOOL CALLBACK Match(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TSearch*>(param);
  char cls[64] = {}, text[256] = {};
  GetClassNameA(window, cls, sizeof cls);
  GetWindowTextA(window, text, sizeof text);
  if (lstrcmpiA(cls, search->className) == 0 && (!search->caption || lstrcmpA(text, search->caption) == 0)) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

HWND Find(HWND form, const char* className, const char* caption) {
  TSearch search{className, caption, nullptr};
  EnumChildWindows(form, Match, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::string Flag(bool b) { return b ? "1" : "0"; }

// What the grid's cell texts were drawn with, recorded while the import of
// ExtTextOutA is pointed here for one repaint.
struct TPaintRecord {
  HFONT wanted = nullptr;
  int texts = 0;
  int otherFont = 0;
  std::string clipped;
};
TPaintRecord g_paint;
decltype(&ExtTextOutA) g_extTextOut = nullptr;

BOOL WINAPI RecordExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT length,
                             const INT* dx) {
  ++g_paint.texts;
  if (GetCurrentObject(dc, OBJ_FONT) != g_paint.wanted) ++g_paint.otherFont;
  SIZE extent{};
  GetTextExtentPoint32A(dc, text, static_cast<int>(length), &extent);
  if ((options & ETO_CLIPPED) && rect && (x + extent.cx > rect->right || y + extent.cy > rect->bottom)) {
    if (!g_paint.clipped.empty()) g_paint.clipped += '|';
    g_paint.clipped.append(text, length);
  }
  return g_extTextOut(dc, x, y, options, rect, text, length, dx);
}

// The grid repainted now, on this thread, with its text calls recorded.
void RecordGridPaint(HWND grid, HFONT wanted) {
  g_paint = TPaintRecord{};
  g_paint.wanted = wanted;
  void* original = nullptr;
  if (!PatchImport("gdi32.dll", "ExtTextOutA", reinterpret_cast<void*>(&RecordExtTextOut), &original)) return;
  g_extTextOut = reinterpret_cast<decltype(&ExtTextOutA)>(original);
  InvalidateRect(grid, nullptr, TRUE);
  UpdateWindow(grid);
  PatchImport("gdi32.dll", "ExtTextOutA", original);
}

std::string Inspect(HWND form) {
  std::string out;
  auto emit = [&](const std::string& key, const std::string& value) { out += key + "=" + value + "\n"; };
  const auto font = reinterpret_cast<HFONT>(SendMessageA(form, WM_GETFONT, 0, 0));
  emit("font.form", Flag(font != nullptr));
  HWND grid = Find(form, "TDrawGrid", nullptr);
  emit("font.grid", Flag(grid && reinterpret_cast<HFONT>(SendMessageA(grid, WM_GETFONT, 0, 0)) == font));
  const struct {
    const char* className;
    const char* caption;
    int beside;  // the check box's box and the gap before its text
  } labels[] = {{"Static", "Devices", 0},
                {"Static", "Selected Rate", 0},
                {"Button", "Filter On Device", GetSystemMetrics(SM_CXMENUCHECK) + 3}};
  for (const auto& label : labels) {
    HWND control = Find(form, label.className, label.caption);
    const std::string name = label.caption;
    if (!control) {
      emit("found." + name, "0");
      continue;
    }
    emit("font." + name, Flag(reinterpret_cast<HFONT>(SendMessageA(control, WM_GETFONT, 0, 0)) == font));
    HDC dc = GetDC(control);
    HGDIOBJ old = SelectObject(dc, font);
    SIZE text{};
    GetTextExtentPoint32A(dc, label.caption, lstrlenA(label.caption), &text);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    RECT client{};
    GetClientRect(control, &client);
    emit("fits." + name, Flag(text.cx + label.beside <= client.right));
    emit("width." + name, std::to_string(text.cx + label.beside) + " of " + std::to_string(client.right));
  }
  if (grid) {
    RecordGridPaint(grid, font);
    emit("paint.texts", std::to_string(g_paint.texts));
    emit("paint.otherfont", std::to_string(g_paint.otherFont));
    emit("paint.clipped", g_paint.clipped);
    const auto style = static_cast<DWORD>(GetWindowLongPtrA(grid, GWL_STYLE));
    emit("scroll.v", Flag(style & WS_VSCROLL));
    emit("scroll.h", Flag(style & WS_HSCROLL));
  }
  return out;
}

std::string ClassOf(HWND window) {
  char name[64] = {};
  if (!window) return "none";
  GetClassNameA(window, name, sizeof name);
  return name;
}

std::string TakeCapture(HWND form) {
  std::string out = "capture.before=" + ClassOf(GetCapture()) + "\n";
  SetCapture(form);
  out += "capture.taken=" + ClassOf(GetCapture()) + "\n";
  ReleaseCapture();
  return out;
}

void Report(const std::string& text) {
  char path[MAX_PATH] = {};
  HMODULE self = nullptr;
  GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCSTR>(&Report), &self);
  GetModuleFileNameA(self, path, MAX_PATH);
  std::string file = path;
  file = file.substr(0, file.find_last_of('\\') + 1) + "inspect.txt";
  // Whole or not at all: the driver reads the file once it is there.
  const std::string part = file + ".part";
  if (FILE* f = std::fopen(part.c_str(), "wb")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
    MoveFileExA(part.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING);
  }
}

}  // namespace

extern "C" __declspec(dllexport) LRESULT CALLBACK InspectHook(int code, WPARAM wParam, LPARAM lParam) {
  const auto* message = reinterpret_cast<const MSG*>(lParam);
  if (code == HC_ACTION && wParam == PM_REMOVE) {
    if (message->message == RegisterWindowMessageA("PadfeedSetupInspect")) Report(Inspect(message->hwnd));
    if (message->message == RegisterWindowMessageA("PadfeedSetupTakeCapture")) Report(TakeCapture(message->hwnd));
  }
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

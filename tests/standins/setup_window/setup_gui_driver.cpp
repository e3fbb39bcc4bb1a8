// Drives Setup's window from outside, as a user would: one command per run
// of arguments, separated by "+", each printing key=value lines.
//   form SECS | state | click CAPTION | rclick CAPTION | filter INDEX |
//   rate INDEX | key down|up|pagedown|escape|return | answer CAPTION IDYES|IDNO|IDOK SECS |
//   nobox CAPTION SECS | devicechange | enabled CAPTION 0|1 SECS |
//   copyid SECS | clip | logo | close | gone SECS | box CAPTION SECS |
//   sendchange | changewait | quietwait | gridink BANDHEIGHT | gridedge | inspect |
//   shot PATH | placement | borders | mouse down|drag|move|up X Y | cancelmode |
//   takecapture
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui_find.h"
#include "gui_pixels.h"

namespace {

using TArgs = std::vector<std::string>;

void Emit(const std::string& key, const std::string& value) {
  std::printf("%s=%s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

std::string Escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\r' || c == '\n') {
      out.push_back('\\');
      out.push_back(c == '\r' ? 'r' : 'n');
    } else {
      out.push_back(c);
    }
  }
  return out;
}

double Seconds(const std::string& s) { return std::atof(s.c_str()); }

HWND Button(const std::string& caption) { return FindControl("Button", caption); }

void Select(HWND combo, int index) {
  SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
  // Posted: the handler may open a box that waits for this driver.
  PostMessageA(GetParent(combo), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(combo), CBN_SELCHANGE),
               reinterpret_cast<LPARAM>(combo));
}

std::string ComboItems(HWND combo) {
  std::string items;
  const auto count = SendMessageA(combo, CB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    // The wide form: Wine passes the 8-bit one across processes as UTF-16.
    wchar_t text[256] = {};
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
    if (i) items.push_back('|');
    for (const wchar_t* c = text; *c; ++c) items.push_back(*c < 0x80 ? static_cast<char>(*c) : '?');
  }
  return items;
}

std::string Flag(bool b) { return b ? "1" : "0"; }

// When this driver last pressed a button: the start of what a button began.
ULONGLONG g_clickTick = 0;

HWND Grid() { return FindControl("TDrawGrid", ""); }

// Bounds of a window's client area on the screen.
RECT ClientOnScreen(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

// A round trip through the window's thread: it has taken every message
// that was due before this one.
void RoundTrip() { SendMessageTimeoutA(FindForm(), WM_NULL, 0, 0, SMTO_NORMAL, 30000, nullptr); }

// Sent, not posted: the window has counted the change when this returns.
void SendDeviceChange() {
  SendMessageTimeoutA(FindForm(), WM_DEVICECHANGE, 7 /* DBT_DEVNODES_CHANGED */, 0, SMTO_NORMAL, 30000, nullptr);
}

// The window's quiet second after a change (its timer is then due) and two
// round trips: the first lets the window take the due timer, the second
// returns once the timer's work is done.
void QuietSecond() {
  Sleep(1200);
  RoundTrip();
  RoundTrip();
}

void ChangeAndWait() {
  SendDeviceChange();
  QuietSecond();
  Emit("changed", "1");
}

// This driver's folder, with its closing backslash.
std::string OwnFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string text = path;
  return text.substr(0, text.find_last_of('\\') + 1);
}

// The inspection hook (setup_window_hook.dll) on the window's thread, one
// request (a registered message the hook knows) asked of it, its lines
// passed on.
void AskHook(const char* request) {
  HWND form = FindForm();
  const std::string result = OwnFolder() + "inspect.txt";
  DeleteFileA(result.c_str());
  HMODULE dll = LoadLibraryA((OwnFolder() + "setup_window_hook.dll").c_str());
  const auto proc = reinterpret_cast<HOOKPROC>(reinterpret_cast<void (*)()>(GetProcAddress(dll, "InspectHook")));
  HHOOK hook = proc ? SetWindowsHookExA(WH_GETMESSAGE, proc, dll, GetWindowThreadProcessId(form, nullptr)) : nullptr;
  Emit("hooked", Flag(hook != nullptr));
  PostMessageA(form, RegisterWindowMessageA(request), 0, 0);
  WaitFor(10, [&]() -> HWND {
    return GetFileAttributesA(result.c_str()) != INVALID_FILE_ATTRIBUTES ? GetDesktopWindow() : nullptr;
  });
  if (hook) UnhookWindowsHookEx(hook);
  if (FILE* f = std::fopen(result.c_str(), "rb")) {
    char line[512];
    while (std::fgets(line, sizeof line, f)) {
      std::fputs(line, stdout);
    }
    std::fclose(f);
    std::fflush(stdout);
  }
}

// The grid's client area as the screen shows it once the window has taken
// every message due and the grid has painted.
TScreenPixels GridPixels() {
  RoundTrip();
  UpdateWindow(Grid());
  return CaptureScreen(ClientOnScreen(Grid()));
}

// The grid's column borders: the header's grid lines, in the grid's client
// coordinates, read from the screen.
void Borders() {
  const TScreenPixels pixels = GridPixels();
  // Above the header's text, below its raised top edge.
  constexpr int Row = 2;
  constexpr uint32_t FixedLine = 0x808080;
  for (int x = 0; pixels.Height > Row && x < pixels.Width; ++x)
    if (pixels.At(x, Row) == FixedLine) Emit("border", std::to_string(x));
}

std::string Edges(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

// The window's rectangle and the work area of the monitor it is on.
void Placement() {
  HWND form = FindForm();
  RECT window{};
  GetWindowRect(form, &window);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  GetMonitorInfoA(MonitorFromWindow(form, MONITOR_DEFAULTTONEAREST), &monitor);
  Emit("window", Edges(window));
  Emit("work", Edges(monitor.rcWork));
}

// Mouse messages posted to the grid: a left-button press, a move with it
// held (a drag) or without it, its release.
UINT MouseMessage(const std::string& what) {
  if (what == "down") return WM_LBUTTONDOWN;
  if (what == "up") return WM_LBUTTONUP;
  return WM_MOUSEMOVE;
}

void State() {
  HWND devices = FindComboByIndex(0), rate = FindComboByIndex(1);
  Emit("filterindex", std::to_string(SendMessageA(devices, CB_GETCURSEL, 0, 0)));
  Emit("checked", Flag(SendMessageA(Button("Filter On Device"), BM_GETCHECK, 0, 0) == BST_CHECKED));
  Emit("rateindex", std::to_string(SendMessageA(rate, CB_GETCURSEL, 0, 0)));
  Emit("rateitems", ComboItems(rate));
  Emit("enabled.grid", Flag(IsWindowEnabled(Grid())));
  Emit("enabled.filter", Flag(IsWindowEnabled(Button("Filter On Device"))));
  Emit("enabled.rate", Flag(IsWindowEnabled(rate)));
  Emit("enabled.apply", Flag(IsWindowEnabled(Button("Restart"))));
  Emit("enabled.copy", Flag(IsWindowEnabled(Button("Copy IDs"))));
  HWND install = Button("Install Service");
  Emit("install", install ? "Install Service" : Button("UnInstall Service") ? "UnInstall Service" : "");
  Emit("logo", Flag(IsWindowVisible(FindControl("TImage", ""))));
  RECT client{};
  GetClientRect(FindForm(), &client);
  Emit("client", std::to_string(client.right) + "x" + std::to_string(client.bottom));
}

std::string ClipboardText() {
  std::string text;
  if (!OpenClipboard(nullptr)) return text;
  if (HANDLE data = GetClipboardData(CF_TEXT)) {
    if (const char* p = static_cast<const char*>(GlobalLock(data))) {
      text = p;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

void ClearClipboard() {
  if (!OpenClipboard(nullptr)) return;
  EmptyClipboard();
  CloseClipboard();
}

void Answer(const TArgs& a) {
  HWND box = WaitFor(Seconds(a[2]), [&] { return FindBox(a[0]); });
  Emit("box", Flag(box != nullptr));
  if (!box) return;
  Emit("text", Escaped(BoxText(box)));
  const int id = a[1] == "IDYES" ? IDYES : a[1] == "IDNO" ? IDNO : IDOK;
  PostMessageA(GetDlgItem(box, id), BM_CLICK, 0, 0);
  Emit("closed", Flag(WaitFor(10, [&] { return IsWindow(box) ? nullptr : GetDesktopWindow(); }) != nullptr));
}

void CopyId(const TArgs& a) {
  ClearClipboard();
  const DWORD cleared = GetClipboardSequenceNumber();
  PostMessageA(Button("Copy IDs"), BM_CLICK, 0, 0);
  // Opened only once Setup has taken the clipboard: holding it open while
  // Setup tries would make its copy fail.
  WaitFor(Seconds(a[0]), [&]() -> HWND { return GetClipboardSequenceNumber() != cleared ? GetDesktopWindow() : nullptr; });
  std::string text;
  WaitFor(Seconds(a[0]), [&]() -> HWND {
    text = ClipboardText();
    return text.empty() ? nullptr : GetDesktopWindow();
  });
  const size_t first = text.find("\r\n\"");
  const size_t end = first == std::string::npos ? first : text.find("\"\r\n", first + 3);
  Emit("id", end == std::string::npos ? "(none)" : text.substr(first + 3, end - first - 3));
}

void Clip() {
  const std::string text = ClipboardText();
  size_t start = 0;
  bool crlf = true;
  for (size_t i = 0; i < text.size(); ++i)
    if ((text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) || (text[i] == '\r' && text[i + 1] != '\n')) crlf = false;
  for (size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    Emit("clip", text.substr(start, end - start));
  Emit("cliprest", text.substr(start));
  Emit("clipcrlf", Flag(crlf));
}

bool Run(const std::string& command, const TArgs& a) {
  if (command == "form") {
    // Shown: created, laid out and filled.
    Emit("form", Flag(WaitFor(Seconds(a[0]), [] {
                        HWND form = FindForm();
                        return form && IsWindowVisible(form) ? form : nullptr;
                      }) != nullptr));
  } else if (command == "state") {
    State();
  } else if (command == "click") {
    g_clickTick = GetTickCount64();
    Emit("clicked", Flag(PostMessageA(Button(a[0]), BM_CLICK, 0, 0)));
  } else if (command == "rclick") {
    HWND button = Button(a[0]);
    PostMessageA(button, WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(5, 5));
    Emit("clicked", Flag(PostMessageA(button, WM_RBUTTONUP, 0, MAKELPARAM(5, 5))));
  } else if (command == "filter" || command == "rate") {
    Select(FindComboByIndex(command == "filter" ? 0 : 1), std::atoi(a[0].c_str()));
  } else if (command == "key") {
    const WPARAM key = a[0] == "up"         ? VK_UP
                       : a[0] == "escape"   ? VK_ESCAPE
                       : a[0] == "return"   ? VK_RETURN
                       : a[0] == "pagedown" ? VK_NEXT
                                            : VK_DOWN;
    PostMessageA(Grid(), WM_KEYDOWN, key, 0);
  } else if (command == "answer") {
    Answer(a);
  } else if (command == "nobox") {
    Emit("box", Flag(WaitFor(Seconds(a[1]), [&] { return FindBox(a[0]); }) != nullptr));
  } else if (command == "box") {
    const bool found = WaitFor(Seconds(a[1]), [&] { return FindBox(a[0]); }) != nullptr;
    Emit("box", Flag(found));
    Emit("afterclick", std::to_string(GetTickCount64() - g_clickTick));
  } else if (command == "sendchange") {
    SendDeviceChange();
    const ULONGLONG sent = GetTickCount64();
    Emit("enabled.copy", Flag(IsWindowEnabled(Button("Copy IDs"))));
    Emit("aftersend", std::to_string(GetTickCount64() - sent));
  } else if (command == "changewait") {
    ChangeAndWait();
  } else if (command == "quietwait") {
    QuietSecond();
    Emit("quiet", "1");
  } else if (command == "gridink") {
    const TScreenPixels pixels = GridPixels();
    for (int ink : InkPerBand(pixels, std::atoi(a[0].c_str()))) Emit("ink", std::to_string(ink));
  } else if (command == "gridedge") {
    // The grid's last pixel column in the header row: the header's edge
    // when the columns reach it, the empty window colour when they end short.
    const TScreenPixels pixels = GridPixels();
    const COLORREF empty = GetSysColor(COLOR_WINDOW);
    const uint32_t emptyPixel = (GetRValue(empty) << 16) | (GetGValue(empty) << 8) | GetBValue(empty);
    Emit("edge.empty", Flag(pixels.Width > 0 && pixels.At(pixels.Width - 1, 2) == emptyPixel));
  } else if (command == "inspect") {
    AskHook("PadfeedSetupInspect");
  } else if (command == "takecapture") {
    AskHook("PadfeedSetupTakeCapture");
  } else if (command == "cancelmode") {
    // What the system sends when it ends a mouse mode (Alt+Tab, a window
    // opening): the default handling releases the capture.
    PostMessageA(Grid(), WM_CANCELMODE, 0, 0);
  } else if (command == "mouse") {
    PostMessageA(Grid(), MouseMessage(a[0]), a[0] == "drag" ? MK_LBUTTON : 0,
                 MAKELPARAM(std::atoi(a[1].c_str()), std::atoi(a[2].c_str())));
  } else if (command == "borders") {
    Borders();
  } else if (command == "placement") {
    Placement();
  } else if (command == "shot") {
    RoundTrip();
    RECT r{};
    GetWindowRect(FindForm(), &r);
    Emit("shot", Flag(SavePng(CaptureScreen(r), a[0])));
  } else if (command == "logo") {
    Emit("clicked", Flag(PostMessageA(FindControl("TImage", ""), WM_LBUTTONUP, 0, MAKELPARAM(5, 5))));
  } else if (command == "devicechange") {
    PostMessageA(FindForm(), WM_DEVICECHANGE, 7 /* DBT_DEVNODES_CHANGED */, 0);
  } else if (command == "enabled") {
    const BOOL wanted = a[1] == "1";
    Emit("enabled", Flag(WaitFor(Seconds(a[2]), [&]() -> HWND {
                           HWND b = Button(a[0]);
                           return b && (IsWindowEnabled(b) != FALSE) == (wanted != FALSE) ? b : nullptr;
                         }) != nullptr ? wanted : !wanted));
  } else if (command == "copyid") {
    CopyId(a);
  } else if (command == "clip") {
    Clip();
  } else if (command == "close") {
    PostMessageA(FindForm(), WM_CLOSE, 0, 0);
  } else if (command == "gone") {
    Emit("gone", Flag(WaitFor(Seconds(a[0]), [] { return FindForm() ? nullptr : GetDesktopWindow(); }) != nullptr));
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<TArgs> commands(1);
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "+")
      commands.emplace_back();
    else
      commands.back().push_back(argv[i]);
  }
  for (const TArgs& c : commands) {
    if (c.empty()) continue;
    if (!Run(c[0], TArgs(c.begin() + 1, c.end()))) {
      Emit("unknown", c[0]);
      return 2;
    }
  }
  return 0;
}

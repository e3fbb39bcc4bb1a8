/*
 * Locates Setup's form by class and caption, its child controls by enumerating descendants
 * filtered on class and optional caption, and visible message boxes by caption. Window text is
 * read through WM_GETTEXT with a 2 s timeout that gives up on a hung target. Each control lookup
 * finds the form again, so it returns null once the form is gone.
 */
#include "gui_find.h"

#include <vector>

namespace {

struct TSearch {
  std::string className, caption;
  std::vector<HWND> found;
};

BOOL CALLBACK Collect(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<TSearch*>(param);
  char cls[64] = {};
  // Class names longer than 63 characters are cut, and then match no searched name.
  GetClassNameA(window, cls, sizeof cls);
  if (search->className == cls && (search->caption.empty() || TextOf(window) == search->caption))
    search->found.push_back(window);
  return TRUE;
}

}  // namespace

std::string TextOf(HWND window) {
  char text[4096] = {};
  // WM_GETTEXT reaches windows of other processes (GetWindowText may not).
  SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                      nullptr);
  return text;
}

HWND FindForm() { return FindWindowA("TfrmSetup", "USB Devices Rate Setup"); }

HWND FindControl(const std::string& className, const std::string& caption) {
  HWND form = FindForm();
  if (!form) return nullptr;
  TSearch search{className, caption, {}};
  EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&search));
  // The first match in enumeration order.
  return search.found.empty() ? nullptr : search.found.front();
}

HWND FindComboByIndex(int index) {
  HWND form = FindForm();
  if (!form) return nullptr;
  TSearch search{"ComboBox", "", {}};
  EnumChildWindows(form, Collect, reinterpret_cast<LPARAM>(&search));
  // Counts combo boxes in enumeration order; a negative index becomes a huge size_t and returns
  // null.
  return static_cast<size_t>(index) < search.found.size() ? search.found[static_cast<size_t>(index)] : nullptr;
}

HWND FindBox(const std::string& caption) {
  HWND box = nullptr;
  while ((box = FindWindowExA(nullptr, box, "#32770", caption.c_str())) != nullptr)
    if (IsWindowVisible(box)) return box;
  return nullptr;
}

std::string BoxText(HWND box) { return TextOf(GetDlgItem(box, 0xFFFF)); }

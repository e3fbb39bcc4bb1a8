// The few window pieces Setup's form is made of, on plain Win32: panels that
// pass their children's notifications up to the form, a timer, hints, and
// thin helpers over the standard buttons, check box, combo boxes, labels and
// memo. Positions are design pixels at 96 pixels per inch; `TLayout` scales
// them to the window's resolution. Windows only; 8-bit ("A") calls.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>

#include "setup/DevRules.h"

// The object behind a window of one of our classes: handed over with
// CreateWindowEx, kept in GWLP_USERDATA, given every message after that.
template <typename T>
LRESULT CALLBACK ObjectWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* object = static_cast<T*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
    object->Attach(window);
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
  }
  auto* object = reinterpret_cast<T*>(GetWindowLongPtrA(window, GWLP_USERDATA));
  return object ? object->WndProc(message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

// Registers the window classes of this layer once per process.
void RegisterControlClasses(HINSTANCE instance);

constexpr const char* PanelClassName = "TPanel";
constexpr const char* ImageClassName = "TImage";

struct TLayout {
  int PixelsPerInch = 96;
  int Scale(int value) const;
};

// A child window at a design rectangle, with the form's font.
HWND CreateChild(const char* className, const std::string& text, DWORD style, HWND parent, int id,
                 const RECT& design, const TLayout& layout, HFONT font);

void SetCaption(HWND control, const std::string& text);
std::string GetCaption(HWND control);
// The width of a text drawn in that font on the window.
int TextWidth(HWND window, HFONT font, const std::string& text);

// Combo box (drop-down list) helpers.
void ComboClear(HWND combo);
void ComboAdd(HWND combo, const std::string& text);
void ComboAddAll(HWND combo, const TStringList& items);
int ComboItemIndex(HWND combo);
void ComboSetItemIndex(HWND combo, int index);

bool IsChecked(HWND checkBox);
void SetChecked(HWND checkBox, bool checked);

// A window timer with the enabled flag and interval of its owner's design.
class TTimer {
 public:
  TTimer(HWND owner, UINT_PTR id) : FOwner(owner), FId(id) {}
  void Set(bool enabled, uint32_t interval);
  UINT_PTR Id() const { return FId; }
 private:
  HWND FOwner;
  UINT_PTR FId;
};

// One tooltip window for all hints of the form; a hint stays 10 seconds.
class THints {
 public:
  void Create(HWND owner);
  void Add(HWND control, const std::string& text);
  void Change(HWND control, const std::string& text);
 private:
  HWND FTip = nullptr;
  HWND FOwner = nullptr;
};

// An image control: draws its bitmap stretched to the control, hand cursor,
// reports clicks to its owner as WM_COMMAND with BN_CLICKED.
void SetImageBitmap(HWND image, HBITMAP bitmap);

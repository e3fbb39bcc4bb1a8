/*
 * Implements the window helpers: two window classes, a panel that forwards its children's
 * notifications to the top-level form and an image control that paints a stretched bitmap and
 * reports clicks, plus wrappers that send standard messages to buttons, combo boxes and a tooltip.
 * RegisterControlClasses must run before any panel, image or tooltip window is created. Children
 * are placed by scaling design coordinates through TLayout, and the image control keeps its bitmap
 * handle in its own extra window bytes.
 */
#include "setup/WinControls.h"

#include <commctrl.h>

#include <vector>

#include "setup/WinHandles.h"

// Version 6 of the common controls: the tool record with its reserved field.
static_assert(sizeof(TTTOOLINFOA) == SizeFor32Or64(48, 72));
static_assert(sizeof(INITCOMMONCONTROLSEX) == 8);

namespace {

// Notifications of the panel's children go to the form, which owns every
// handler; so do the colour questions, so that labels share the form's face.
LRESULT CALLBACK PanelProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
    case WM_NOTIFY:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_DRAWITEM:
      // GA_ROOT sends to the top-level window, so nested panels still reach the form; wParam and
      // lParam pass unchanged, so the form still sees the child's own handle.
      return SendMessageA(GetAncestor(window, GA_ROOT), message, wParam, lParam);
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

// Byte offset of the bitmap handle in the extra window memory that RegisterControlClasses reserves
// through cbWndExtra.
constexpr int ImageBitmapSlot = 0;

void PaintImage(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  // The handle is only borrowed: neither painting nor SetImageBitmap deletes it.
  const auto bitmap = reinterpret_cast<HBITMAP>(GetWindowLongPtrA(window, ImageBitmapSlot));
  BITMAP info{};
  if (bitmap && GetObjectA(bitmap, sizeof info, &info)) {
    HDC source = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(source, bitmap);
    SetStretchBltMode(dc, HALFTONE);
    // HALFTONE stretching needs the brush origin reset after the mode is set.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchBlt(dc, 0, 0, client.right, client.bottom, source, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    // The old bitmap goes back into the memory DC before the DC is deleted.
    SelectObject(source, old);
    DeleteDC(source);
  } else {
    // Without a bitmap, or when its description can't be read, the control shows the face colour.
    FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      PaintImage(window);
      return 0;
    case WM_SETCURSOR:
      SetCursor(LoadCursor(nullptr, IDC_HAND));
      // Returning TRUE stops default handling, which would put back the class's arrow cursor.
      return TRUE;
    case WM_LBUTTONUP:
      // The click reaches the parent as a button click carrying the image's id and handle; a panel
      // parent forwards it on to the form.
      SendMessageA(GetParent(window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(window), BN_CLICKED),
                   reinterpret_cast<LPARAM>(window));
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

}  // namespace

void RegisterControlClasses(HINSTANCE instance) {
  // Common controls are initialised first because the tooltip class comes from them.
  INITCOMMONCONTROLSEX common{sizeof common, ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES};
  InitCommonControlsEx(&common);
  WNDCLASSA panel{};
  panel.lpfnWndProc = PanelProc;
  panel.hInstance = instance;
  panel.hCursor = LoadCursor(nullptr, IDC_ARROW);
  panel.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
  panel.lpszClassName = PanelClassName;
  RegisterClassA(&panel);
  // The image class keeps the panel's instance, arrow cursor and face brush, and swaps in its own
  // procedure, one LONG_PTR of extra bytes and its name.
  WNDCLASSA image = panel;
  image.lpfnWndProc = ImageProc;
  image.cbWndExtra = sizeof(LONG_PTR);
  image.lpszClassName = ImageClassName;
  RegisterClassA(&image);
}

// MulDiv multiplies before dividing and rounds, e.g. 100 design pixels at 120 pixels per inch give
// 125.
int TLayout::Scale(int value) const { return MulDiv(value, PixelsPerInch, 96); }

HWND CreateChild(const char* className, const std::string& text, DWORD style, HWND parent, int id,
                 const RECT& design, const TLayout& layout, HFONT font) {
  // The design rectangle's right and bottom are passed as width and height, not as corners; the id
  // travels in the menu argument, as child windows require.
  HWND child = CreateWindowExA(0, className, text.c_str(), WS_CHILD | WS_VISIBLE | style, layout.Scale(design.left),
                               layout.Scale(design.top), layout.Scale(design.right), layout.Scale(design.bottom),
                               parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                               reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), nullptr);
  // FALSE sets the font without redrawing; the child is painted later.
  if (child && font) SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  return child;
}

void SetCaption(HWND control, const std::string& text) { SetWindowTextA(control, text.c_str()); }

std::string GetCaption(HWND control) {
  // One extra char holds the terminating NUL; returning data() cuts at the first NUL in case fewer
  // chars were copied than the reported length.
  std::vector<char> text(static_cast<size_t>(GetWindowTextLengthA(control)) + 1, '\0');
  GetWindowTextA(control, text.data(), static_cast<int>(text.size()));
  return text.data();
}

int TextWidth(HWND window, HFONT font, const std::string& text) {
  HDC dc = GetDC(window);
  HGDIOBJ old = SelectObject(dc, font);
  SIZE size{};
  GetTextExtentPoint32A(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // The old font is restored before the DC is released.
  SelectObject(dc, old);
  ReleaseDC(window, dc);
  return size.cx;
}

void ComboClear(HWND combo) { SendMessageA(combo, CB_RESETCONTENT, 0, 0); }

void ComboAdd(HWND combo, const std::string& text) {
  SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void ComboAddAll(HWND combo, const TStringList& items) {
  for (const std::string& item : items) ComboAdd(combo, item);
}

// CB_GETCURSEL gives -1 (CB_ERR) when no item is selected.
int ComboItemIndex(HWND combo) { return static_cast<int>(SendMessageA(combo, CB_GETCURSEL, 0, 0)); }

void ComboSetItemIndex(HWND combo, int index) { SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(index), 0); }

bool IsChecked(HWND checkBox) { return SendMessageA(checkBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }

void SetChecked(HWND checkBox, bool checked) {
  SendMessageA(checkBox, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void TTimer::Set(bool enabled, uint32_t interval) {
  // Killing first restarts the countdown, also for an unchanged interval.
  KillTimer(FOwner, FId);
  if (enabled) SetTimer(FOwner, FId, interval, nullptr);
}

void THints::Create(HWND owner) {
  FOwner = owner;
  // A topmost popup owned by the form; TTS_NOPREFIX keeps ampersands as written.
  FTip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, owner, nullptr,
                         reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(owner, GWLP_HINSTANCE)), nullptr);
  // TTDT_AUTOPOP is in milliseconds, so a hint stays 10 seconds.
  SendMessageA(FTip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 10000);
  // Multi-line hints (the install button's) break at CR.
  SendMessageA(FTip, TTM_SETMAXTIPWIDTH, 0, 600);
}

namespace {

TTTOOLINFOA ToolFor(HWND owner, HWND control, const std::string& text) {
  TTTOOLINFOA tool{};
  tool.cbSize = sizeof tool;
  // TTF_IDISHWND makes uId the control's handle, and TTF_SUBCLASS lets the tooltip watch the
  // control's mouse messages itself.
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = owner;
  tool.uId = reinterpret_cast<UINT_PTR>(control);
  // The pointer refers to the caller's string, which lives through the SendMessage that uses it.
  tool.lpszText = const_cast<char*>(text.c_str());
  return tool;
}

}  // namespace

void THints::Add(HWND control, const std::string& text) {
  TTTOOLINFOA tool = ToolFor(FOwner, control, text);
  SendMessageA(FTip, TTM_ADDTOOLA, 0, reinterpret_cast<LPARAM>(&tool));
}

void THints::Change(HWND control, const std::string& text) {
  TTTOOLINFOA tool = ToolFor(FOwner, control, text);
  // The tooltip finds the tool to update by the owner and control handle in the record.
  SendMessageA(FTip, TTM_UPDATETIPTEXTA, 0, reinterpret_cast<LPARAM>(&tool));
}

void SetImageBitmap(HWND image, HBITMAP bitmap) {
  SetWindowLongPtrA(image, ImageBitmapSlot, reinterpret_cast<LONG_PTR>(bitmap));
  // Invalidating with erase schedules a repaint that draws the new bitmap.
  InvalidateRect(image, nullptr, TRUE);
}

/*
 * Implements the owner-drawn grid control. WndProc routes paint, mouse, key, scroll and font
 * messages to the methods below. FTopRow and FLeftCol are the scroll positions shared by painting,
 * hit-testing, keys and the scroll bars: fixed rows always show, then the rows from FTopRow, and
 * the columns from FLeftCol. Each change of size, count or position goes through UpdateScrollBars
 * and a repaint, and the current cell moves only through MoveCurrent, which asks OnSelectCell
 * first. A column-sizing drag holds the mouse capture from a press on a header border until
 * release or loss of capture.
 */
#include "setup/DrawGrid.h"

#include <windowsx.h>

#include <algorithm>
#include <exception>

#include "setup/WinControls.h"

// The brace initialisers below list SCROLLINFO's seven fields in order; the size check ties them
// to that layout.
static_assert(sizeof(SCROLLINFO) == 28);

namespace {

constexpr const char* GridClassName = "TDrawGrid";
// Pixels either side of a header border within which a press starts sizing and the cursor shows
// the sizing arrow.
constexpr int SizingSlack = 3;
constexpr COLORREF FixedLineColour = RGB(128, 128, 128);
constexpr COLORREF NormalLineColour = RGB(192, 192, 192);

// Each call creates and deletes its own brush, so no brush outlives the fill.
void FillColour(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

}  // namespace

void TDrawGrid::Register(HINSTANCE instance) {
  WNDCLASSA grid{};
  grid.style = CS_DBLCLKS;
  grid.lpfnWndProc = ObjectWindowProc<TDrawGrid>;
  grid.hInstance = instance;
  grid.hCursor = LoadCursor(nullptr, IDC_ARROW);
  grid.lpszClassName = GridClassName;
  RegisterClassA(&grid);
}

HWND TDrawGrid::Create(HWND parent, int id, const RECT& bounds) {
  FHandle = CreateWindowExA(WS_EX_CLIENTEDGE, GridClassName, "",
                            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, bounds.left, bounds.top,
                            bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                            reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE)), this);
  return FHandle;
}

LRESULT TDrawGrid::WndProc(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT: Paint(); return 0;
    // Paint fills the whole client area itself, so the default erase is skipped to avoid drawing
    // the background twice.
    case WM_ERASEBKGND: return 1;
    case WM_SIZE: UpdateScrollBars(); return 0;
    // Arrow keys come to KeyDown instead of moving the dialog focus to another control.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: KeyDown(wParam); return 0;
    case WM_LBUTTONDOWN: MouseDown(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_MOUSEMOVE: MouseMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0;
    case WM_LBUTTONUP:
      // Capture is only taken for a sizing drag, so only then is it released.
      if (FSizingCol >= 0) ReleaseCapture();
      FSizingCol = -1;
      return 0;
    case WM_CAPTURECHANGED:
      // Taken by another window or cancelled by the system (Alt+Tab): the
      // button's release goes elsewhere, so the drag ends here.
      if (reinterpret_cast<HWND>(lParam) != FHandle) FSizingCol = -1;
      return 0;
    case WM_SETCURSOR:
      // Outside the client area (scroll bars, border) the default cursor handling applies.
      if (LOWORD(lParam) == HTCLIENT) {
        POINT p;
        GetCursorPos(&p);
        ScreenToClient(FHandle, &p);
        // During a drag the sizing cursor stays even when the pointer leaves the border.
        const bool sizing = FSizingCol >= 0 || SizingBorderAt(p.x, p.y) >= 0;
        SetCursor(LoadCursor(nullptr, sizing ? IDC_SIZEWE : IDC_ARROW));
        return TRUE;
      }
      break;
    case WM_VSCROLL: Scroll(SB_VERT, wParam); return 0;
    case WM_HSCROLL: Scroll(SB_HORZ, wParam); return 0;
    case WM_MOUSEWHEEL:
      // Each wheel message scrolls one row, whatever the size of its delta.
      Scroll(SB_VERT, GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? SB_LINEUP : SB_LINEDOWN);
      return 0;
    case WM_SETFOCUS:
    // The focus rectangle of the current cell depends on the focus, so gaining or losing it
    // redraws.
    case WM_KILLFOCUS: Repaint(); return 0;
    case WM_SETFONT:
      FFont = reinterpret_cast<HFONT>(wParam);
      // The low word of lParam asks for a redraw with the new font.
      if (LOWORD(lParam)) Repaint();
      return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FFont);
    default: break;
  }
  return DefWindowProcA(FHandle, message, wParam, lParam);
}

void TDrawGrid::SetColWidths(const std::vector<int>& widths) {
  FColWidths = widths;
  UpdateScrollBars();
  Repaint();
}

void TDrawGrid::SetColWidth(int col, int width) {
  // Negative widths become 0; the column index is not checked and must be below ColCount.
  FColWidths[static_cast<size_t>(col)] = std::max(0, width);
  UpdateScrollBars();
  Repaint();
}

void TDrawGrid::SetDefaultRowHeight(int height) {
  // Heights below 1 become 1.
  FRowHeight = std::max(1, height);
  UpdateScrollBars();
  Repaint();
}

void TDrawGrid::SetRowCount(int count) {
  // At least one row below the fixed rows stays, so a selectable cell always exists; e.g. count 0
  // with one fixed row gives 2 rows.
  FRowCount = std::max(FFixedRows + 1, count);
  // The current cell stays inside the grid; moving it asks the owner.
  if (FRow >= FRowCount) MoveCurrent(FCol, FRowCount - 1);
  // The top row stays a non-fixed row inside the grid after the count shrinks.
  FTopRow = std::clamp(FTopRow, FFixedRows, FRowCount - 1);
  UpdateScrollBars();
  Repaint();
}

int TDrawGrid::ClientWidth() const {
  RECT client;
  GetClientRect(FHandle, &client);
  return client.right;
}

int TDrawGrid::ColumnsWidth() const {
  // n columns have n-1 lines between them; e.g. widths 10 and 20 give 31.
  int total = GridLineWidth() * std::max(0, ColCount() - 1);
  for (int w : FColWidths) total += w;
  return total;
}

void TDrawGrid::MoveCurrent(int col, int row) {
  // Targets outside the grid are ignored without asking the owner.
  if (col < 0 || row < 0 || col >= ColCount() || row >= FRowCount) return;
  bool canSelect = true;
  if (OnSelectCell) OnSelectCell(col, row, canSelect);
  // The owner's answer may have run a message loop (a box) in which the
  // rows were set again and the current cell placed: a cell no longer in
  // the grid is not taken.
  if (!canSelect || col >= ColCount() || row >= FRowCount) return;
  FCol = col;
  FRow = row;
  ScrollIntoView();
  Repaint();
}

int TDrawGrid::ColLeft(int col) const {
  int x = 0;
  // Left edges count from the first visible column, each column adding its width and one line;
  // columns before FLeftCol get no position.
  for (int c = FLeftCol; c < col; ++c) x += ColWidth(c) + GridLineWidth();
  return x;
}

int TDrawGrid::RowTop(int row) const {
  // Fixed rows never scroll; a scrolled row follows them, offset by its distance below FTopRow.
  // E.g. height 21, one fixed row, FTopRow 5: row 5 starts at 22, row 7 at 66.
  if (row < FFixedRows) return row * (FRowHeight + GridLineWidth());
  return (FFixedRows + row - FTopRow) * (FRowHeight + GridLineWidth());
}

int TDrawGrid::VisibleRows() const {
  RECT client;
  GetClientRect(FHandle, &client);
  // The fixed rows' height comes off the client height; at least one row counts as visible even
  // when none fits.
  const int free = client.bottom - FFixedRows * (FRowHeight + GridLineWidth());
  return std::max(1, free / (FRowHeight + GridLineWidth()));
}

int TDrawGrid::VisibleCols() const {
  const int width = ClientWidth();
  int used = 0, count = 0;
  // A column counts only when it fits wholly; the first one that does not fit ends the count.
  for (int c = FLeftCol; c < ColCount() && used + ColWidth(c) <= width; ++c, ++count) used += ColWidth(c) + 1;
  return std::max(1, count);
}

void TDrawGrid::PaintCell(HDC dc, int col, int row, const RECT& rect) {
  TGridDrawState state;
  state.Fixed = row < FFixedRows;
  state.Focused = !state.Fixed && col == FCol && row == FRow && GetFocus() == FHandle;
  // The current cell is drawn as selected, with or without the focus.
  state.Selected = !state.Fixed && col == FCol && row == FRow;
  if (state.Fixed) {
    FillRect(dc, &rect, GetSysColorBrush(COLOR_BTNFACE));
    RECT edge = rect;
    DrawEdge(dc, &edge, BDR_RAISEDINNER, BF_RECT);
  } else {
    FillRect(dc, &rect, GetSysColorBrush(state.Selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  }
  SetTextColor(dc, GetSysColor(state.Selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
  // Transparent text keeps the background fill under whatever the owner writes.
  SetBkMode(dc, TRANSPARENT);
  if (state.Focused) DrawFocusRect(dc, &rect);
  if (!OnDrawCell) return;
  // A cell that raises keeps its default drawing; the others are drawn.
  try {
    OnDrawCell(dc, col, row, rect, state);
  } catch (const std::exception& e) {
    if (OnDrawError) OnDrawError(e.what());
  }
}

void TDrawGrid::Paint() {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(FHandle, &ps);
  RECT client;
  GetClientRect(FHandle, &client);
  // The whole client area is filled first, so space right of or below the cells shows the window
  // colour.
  FillRect(dc, &client, GetSysColorBrush(COLOR_WINDOW));
  // The given font is selected for the owner's drawing and the previous one is restored at the
  // end.
  HGDIOBJ oldFont = FFont ? SelectObject(dc, FFont) : nullptr;
  // After the last fixed row the loop jumps to FTopRow, skipping rows scrolled out of view; e.g.
  // one fixed row and FTopRow 4 paint rows 0, 4, 5 and so on.
  for (int row = 0; row < FRowCount; row = row + 1 == FFixedRows ? FTopRow : row + 1) {
    const int top = RowTop(row);
    if (top >= client.bottom) break;
    for (int col = FLeftCol; col < ColCount(); ++col) {
      const int left = ColLeft(col);
      if (left >= client.right) break;
      const RECT cell{left, top, left + ColWidth(col), top + FRowHeight};
      const COLORREF line = row < FFixedRows ? FixedLineColour : NormalLineColour;
      // Each cell draws the line on its right and the one below it, one pixel outside its
      // rectangle; fixed rows use the darker line colour.
      FillColour(dc, RECT{cell.right, top, cell.right + 1, cell.bottom + 1}, line);
      FillColour(dc, RECT{left, cell.bottom, cell.right + 1, cell.bottom + 1}, line);
      PaintCell(dc, col, row, cell);
    }
  }
  if (oldFont) SelectObject(dc, oldFont);
  EndPaint(FHandle, &ps);
}

bool TDrawGrid::CellAt(int x, int y, int& col, int& row) const {
  row = -1;
  // Uses the same row jump as Paint; a row's hit area includes the line below it.
  for (int r = 0; r < FRowCount; r = r + 1 == FFixedRows ? FTopRow : r + 1) {
    const int top = RowTop(r);
    if (y >= top && y < top + FRowHeight + GridLineWidth()) {
      row = r;
      break;
    }
  }
  col = -1;
  for (int c = FLeftCol; c < ColCount(); ++c) {
    const int left = ColLeft(c);
    // A column's hit area includes the line to its right.
    if (x >= left && x < left + ColWidth(c) + GridLineWidth()) {
      col = c;
      break;
    }
  }
  return row >= 0 && col >= 0;
}

int TDrawGrid::SizingBorderAt(int x, int y) const {
  // Borders can be grabbed only within the height of the fixed rows.
  if (y < 0 || y >= FFixedRows * (FRowHeight + GridLineWidth())) return -1;
  for (int c = FLeftCol; c < ColCount(); ++c) {
    const int border = ColLeft(c) + ColWidth(c);
    if (x >= border - SizingSlack && x <= border + SizingSlack) return c;
  }
  return -1;
}

void TDrawGrid::MouseDown(int x, int y) {
  // The grid takes the focus on every press, so keys reach KeyDown afterwards.
  SetFocus(FHandle);
  FSizingCol = SizingBorderAt(x, y);
  if (FSizingCol >= 0) {
    SetCapture(FHandle);
    return;
  }
  int col, row;
  // A press on the header that misses a border moves nothing.
  if (CellAt(x, y, col, row) && row >= FFixedRows) MoveCurrent(col, row);
}

void TDrawGrid::MouseMove(int x, int y) {
  (void)y;
  // The width follows the pointer's distance from the column's left edge; positions left of that
  // edge give width 0 through SetColWidth.
  if (FSizingCol >= 0) SetColWidth(FSizingCol, x - ColLeft(FSizingCol));
}

void TDrawGrid::KeyDown(WPARAM key) {
  int col = FCol, row = FRow;
  // GetKeyState sets the sign bit while the key is held down.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  switch (key) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_LEFT: --col; break;
    case VK_RIGHT: ++col; break;
    case VK_PRIOR: row -= VisibleRows(); break;
    case VK_NEXT: row += VisibleRows(); break;
    // Home and End go to the first or last row with Ctrl held, else to the first or last column.
    case VK_HOME: ctrl ? row = FFixedRows : col = 0; break;
    case VK_END: ctrl ? row = FRowCount - 1 : col = ColCount() - 1; break;
    default: return;
  }
  col = std::clamp(col, 0, ColCount() - 1);
  // Clamping makes a page move past the end land on the last row, and keeps the current cell out
  // of the fixed rows.
  row = std::clamp(row, FFixedRows, FRowCount - 1);
  // When the clamped target is the current cell, the owner is not asked.
  if (col != FCol || row != FRow) MoveCurrent(col, row);
}

void TDrawGrid::ScrollIntoView() {
  const int rows = VisibleRows();
  // The top row follows the current row upward directly, and downward just far enough to make it
  // the last visible row; e.g. 10 visible rows, FTopRow 1, FRow 12 gives FTopRow 3.
  if (FRow >= FFixedRows && FRow < FTopRow) FTopRow = FRow;
  if (FRow >= FTopRow + rows) FTopRow = FRow - rows + 1;
  if (FCol < FLeftCol) FLeftCol = FCol;
  while (FCol >= FLeftCol + VisibleCols() && FLeftCol < FCol) ++FLeftCol;
  UpdateScrollBars();
}

void TDrawGrid::Scroll(int bar, WPARAM request) {
  int& position = bar == SB_VERT ? FTopRow : FLeftCol;
  const int low = bar == SB_VERT ? FFixedRows : 0;
  // Vertically the range ends where the last page is full; horizontally any column may be the
  // first shown. E.g. 30 rows, 10 visible, 1 fixed gives top rows 1 to 20.
  const int high = bar == SB_VERT ? std::max(low, FRowCount - VisibleRows()) : std::max(0, ColCount() - 1);
  // Horizontal page moves go one column at a time.
  const int page = bar == SB_VERT ? VisibleRows() : 1;
  switch (LOWORD(request)) {
    case SB_LINEUP: --position; break;
    case SB_LINEDOWN: ++position; break;
    case SB_PAGEUP: position -= page; break;
    case SB_PAGEDOWN: position += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
      // The drag position is read from the bar, since the message itself carries only 16 bits of
      // it.
      SCROLLINFO info{sizeof info, SIF_TRACKPOS, 0, 0, 0, 0, 0};
      GetScrollInfo(FHandle, bar, &info);
      position = info.nTrackPos;
      break;
    }
    // Other requests, such as the end of a scroll, change nothing.
    default: return;
  }
  position = std::clamp(position, low, high);
  UpdateScrollBars();
  Repaint();
}

void TDrawGrid::UpdateScrollBars() {
  if (!FHandle) return;
  // A page that covers the whole range hides the bar.
  SCROLLINFO vertical{sizeof vertical, SIF_ALL, FFixedRows, FRowCount - 1, static_cast<UINT>(VisibleRows()), FTopRow,
                      0};
  SetScrollInfo(FHandle, SB_VERT, &vertical, TRUE);
  // The horizontal page is the count of visible columns only when the columns overflow the client
  // width; otherwise it spans every column.
  SCROLLINFO horizontal{sizeof horizontal, SIF_ALL, 0, ColCount() - 1,
                        static_cast<UINT>(ColumnsWidth() > ClientWidth() ? VisibleCols() : ColCount()), FLeftCol, 0};
  SetScrollInfo(FHandle, SB_HORZ, &horizontal, TRUE);
}

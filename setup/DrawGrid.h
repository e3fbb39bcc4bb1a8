// A draw grid on plain Win32: columns of their own widths (resizable by
// dragging the header borders), rows of one height, fixed header rows, one
// current cell (moved by mouse and keys, asked of the owner first), scroll
// bars where the rows or columns do not fit, the font it is given
// (WM_SETFONT), and cells the owner draws after the grid's default drawing.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct TGridDrawState {
  bool Selected = false;
  bool Focused = false;
  bool Fixed = false;
};

class TDrawGrid {
 public:
  // The cell's owner drawing; the canvas already holds the default drawing.
  std::function<void(HDC canvas, int col, int row, const RECT& rect, const TGridDrawState& state)> OnDrawCell;
  // Asked before the current cell moves; false keeps it, and so does a
  // cell that is no longer in the grid when the answer comes.
  std::function<void(int col, int row, bool& canSelect)> OnSelectCell;
  // A cell's drawing that raised: its message; the paint goes on.
  std::function<void(const std::string& message)> OnDrawError;

  static void Register(HINSTANCE instance);
  HWND Create(HWND parent, int id, const RECT& bounds);
  HWND Handle() const { return FHandle; }

  int ColCount() const { return static_cast<int>(FColWidths.size()); }
  void SetColWidths(const std::vector<int>& widths);
  int ColWidth(int col) const { return FColWidths[static_cast<size_t>(col)]; }
  void SetColWidth(int col, int width);
  int DefaultRowHeight() const { return FRowHeight; }
  void SetDefaultRowHeight(int height);
  int GridLineWidth() const { return 1; }
  int FixedRows() const { return FFixedRows; }
  int RowCount() const { return FRowCount; }
  void SetRowCount(int count);
  int Row() const { return FRow; }
  int Col() const { return FCol; }
  // Moves the current cell when the owner agrees.
  void MoveCurrent(int col, int row);
  void Repaint() const { InvalidateRect(FHandle, nullptr, FALSE); }
  int ClientWidth() const;
  // The columns' width with the lines between them (the last line may fall
  // outside the client area).
  int ColumnsWidth() const;

  void Attach(HWND window) { FHandle = window; }
  LRESULT WndProc(UINT message, WPARAM wParam, LPARAM lParam);

 private:
  void Paint();
  void PaintCell(HDC dc, int col, int row, const RECT& rect);
  int VisibleRows() const;
  int VisibleCols() const;
  int ColLeft(int col) const;
  int RowTop(int row) const;
  bool CellAt(int x, int y, int& col, int& row) const;
  int SizingBorderAt(int x, int y) const;
  void KeyDown(WPARAM key);
  void Scroll(int bar, WPARAM request);
  void ScrollIntoView();
  void UpdateScrollBars();
  void MouseDown(int x, int y);
  void MouseMove(int x, int y);

  HWND FHandle = nullptr;
  HFONT FFont = nullptr;
  std::vector<int> FColWidths;
  int FRowHeight = 21;
  int FFixedRows = 1;
  int FRowCount = 2;
  int FRow = 1;
  int FCol = 0;
  int FTopRow = 1;
  int FLeftCol = 0;
  int FSizingCol = -1;
};

// Where the controls of a window stand at any client size: arithmetic on rectangles alone, so that the
// window and a test feed it the same figures (the scale, the room each caption needs, the work area).
#pragma once

#include <windows.h>

#include <vector>

// One control of a window, as its table draws it scaled to the screen: its rectangle in the client
// area, the edges of the client area that it keeps its distances to (akLeft, akTop, akRight, akBottom;
// left and right together: it widens, top and bottom together: it grows down) and the width its
// caption needs to be drawn whole (0: none).
struct TLayoutControl {
  RECT Bounds;
  unsigned Anchors;
  int CaptionWidth;
};

// The distances the arrangement keeps, in pixels as shown.
struct TLayoutSpacing {
  int Gap;        // between two controls side by side
  int LineGap;    // between the lines of a row that wraps
  int MinWidth;   // the least width of a control that widens with the window
  int MinHeight;  // the least height of one that grows down with it
};

// The arrangement of a window's controls. Controls whose heights overlap form a row. At its natural size
// every control stands as drawn, a caption that needs more room widening its control and moving the
// rest of its row along. Where the window is smaller, the room is taken in this order: the controls that
// grow with the window shrink to their least size, then a row that no longer fits side by side flows
// into lines (the controls kept at the left edge from the left, those kept at the right edge from the
// right), pushing what stands below it down. No two controls ever overlap, and each keeps the width
// its caption needs.
class TLayoutPlan {
public:
  TLayoutPlan() = default;
  // client: the client size that the table draws; spacing: as shown.
  TLayoutPlan(SIZE client, std::vector<TLayoutControl> controls, TLayoutSpacing spacing);

  // The client size at which every control stands as drawn (grown for its caption).
  SIZE Natural() const { return FNatural; }
  // The least client width, at which every row has flowed into as many lines as it can.
  int SmallestWidth() const;
  // The least client height at a client width (no less than the smallest width).
  int SmallestHeight(int width) const;
  // The least client size of a window in a room (its work area less its frame): the natural size where
  // that fits, else the room, but never less than the controls need.
  SIZE Minimum(SIZE room) const;
  // The controls' rectangles at a client size, in the order they were given; a size below the least
  // one is taken as the least (the controls then reach past the client area, never over each other).
  std::vector<RECT> Arrange(SIZE client) const;

private:
  struct TRow {
    std::vector<size_t> Members;  // by their left edges
    int Top = 0, Bottom = 0;
    int Margin = 0;               // kept at the right as at the left
  };
  // Whether the row stands as drawn, moved by its anchors, at a width less than the natural one.
  bool RowFitsAnchored(const TRow& row, int width) const;
  // The row's rectangles flowed into lines at a width; returns the height it adds.
  int FlowRow(const TRow& row, int width, std::vector<RECT>& rects) const;
  int LeastWidth(size_t control) const;
  int LeastHeight(size_t control) const;

  std::vector<TLayoutControl> FControls;  // at the natural size
  std::vector<TRow> FRows;                // from the top
  TLayoutSpacing FSpacing{};
  SIZE FNatural{};
};

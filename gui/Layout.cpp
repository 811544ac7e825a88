#include "gui/Layout.h"

#include <algorithm>
#include <numeric>

#include "gui/Controls.h"

namespace {

bool MovesAcross(const TLayoutControl& c) { return (c.Anchors & akRight) && !(c.Anchors & akLeft); }
bool Widens(const TLayoutControl& c) { return (c.Anchors & akRight) && (c.Anchors & akLeft); }
bool MovesDown(const TLayoutControl& c) { return (c.Anchors & akBottom) && !(c.Anchors & akTop); }
bool GrowsDown(const TLayoutControl& c) { return (c.Anchors & akBottom) && (c.Anchors & akTop); }

int WidthOf(const RECT& r) { return r.right - r.left; }
int HeightOf(const RECT& r) { return r.bottom - r.top; }

}  // namespace

TLayoutPlan::TLayoutPlan(SIZE client, std::vector<TLayoutControl> controls, TLayoutSpacing spacing)
    : FControls(std::move(controls)), FSpacing(spacing) {
  std::vector<size_t> order(FControls.size());
  std::iota(order.begin(), order.end(), size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [this](size_t a, size_t b) { return FControls[a].Bounds.top < FControls[b].Bounds.top; });
  for (size_t i : order) {
    const RECT& r = FControls[i].Bounds;
    if (FRows.empty() || r.top >= FRows.back().Bottom) FRows.push_back(TRow{{}, r.top, r.bottom, 0});
    FRows.back().Members.push_back(i);
    FRows.back().Bottom = std::max<int>(FRows.back().Bottom, r.bottom);
  }
  // A caption wider than its control widens it and moves the rest of its row along; the window grows
  // by the most that any row grew.
  std::vector<int> grown(FRows.size(), 0);
  for (size_t row = 0; row < FRows.size(); ++row) {
    std::vector<size_t>& members = FRows[row].Members;
    std::stable_sort(members.begin(), members.end(),
                     [this](size_t a, size_t b) { return FControls[a].Bounds.left < FControls[b].Bounds.left; });
    for (size_t i : members) {
      RECT& r = FControls[i].Bounds;
      OffsetRect(&r, grown[row], 0);
      const int more = std::max(0, FControls[i].CaptionWidth - WidthOf(r));
      r.right += more;
      grown[row] += more;
    }
  }
  const int most = FRows.empty() ? 0 : *std::max_element(grown.begin(), grown.end());
  FNatural = SIZE{client.cx + most, client.cy};
  // The rows that grew less keep their anchored controls at the natural size's edges.
  for (size_t row = 0; row < FRows.size(); ++row) {
    const int rest = most - grown[row];
    int left = FNatural.cx, right = 0;
    for (size_t i : FRows[row].Members) {
      TLayoutControl& c = FControls[i];
      if (MovesAcross(c)) OffsetRect(&c.Bounds, rest, 0);
      if (Widens(c)) c.Bounds.right += rest;
      left = std::min<int>(left, c.Bounds.left);
      right = std::max<int>(right, c.Bounds.right);
    }
    FRows[row].Margin = std::max(0, std::min<int>(left, FNatural.cx - right));
  }
}

int TLayoutPlan::LeastWidth(size_t control) const {
  const TLayoutControl& c = FControls[control];
  return Widens(c) ? std::min(WidthOf(c.Bounds), FSpacing.MinWidth) : WidthOf(c.Bounds);
}

int TLayoutPlan::LeastHeight(size_t control) const {
  const TLayoutControl& c = FControls[control];
  return GrowsDown(c) ? std::min(HeightOf(c.Bounds), FSpacing.MinHeight) : HeightOf(c.Bounds);
}

bool TLayoutPlan::RowFitsAnchored(const TRow& row, int width) const {
  const int less = FNatural.cx - width;
  for (size_t i : row.Members) {
    const TLayoutControl& c = FControls[i];
    if (Widens(c) && WidthOf(c.Bounds) - less < LeastWidth(i)) return false;
    if (!(c.Anchors & akRight) && c.Bounds.right > width - row.Margin) return false;
    if (MovesAcross(c) && c.Bounds.left - less < row.Margin) return false;
    // A control moving across towards one that stays keeps at least the gap.
    for (size_t j : row.Members) {
      const TLayoutControl& d = FControls[j];
      if (!MovesAcross(c) || (d.Anchors & akRight) || d.Bounds.right > c.Bounds.left) continue;
      if (d.Bounds.top >= c.Bounds.bottom || c.Bounds.top >= d.Bounds.bottom) continue;
      const int gap = c.Bounds.left - d.Bounds.right;
      if (gap - less < std::min(gap, FSpacing.Gap)) return false;
    }
  }
  return true;
}

int TLayoutPlan::FlowRow(const TRow& row, int width, std::vector<RECT>& rects) const {
  const int start = row.Margin, limit = width - row.Margin;
  const int step = (row.Bottom - row.Top) + FSpacing.LineGap;
  int line = 0;
  const auto place = [&](size_t i, int left, int w) {
    const RECT& r = FControls[i].Bounds;
    rects[i] = RECT{left, r.top + line * step, left + w, r.bottom + line * step};
  };
  std::vector<size_t> across;  // kept at the right edge: they flow from the right
  const bool anyAcross = std::any_of(row.Members.begin(), row.Members.end(),
                                     [this](size_t j) { return MovesAcross(FControls[j]); });
  int x = start;
  bool lineUsed = false;
  size_t previous = 0;
  for (size_t k = 0; k < row.Members.size(); ++k) {
    const size_t i = row.Members[k];
    if (MovesAcross(FControls[i])) {
      across.push_back(i);
      continue;
    }
    int gap = lineUsed ? std::max<int>(FSpacing.Gap, FControls[i].Bounds.left - FControls[previous].Bounds.right) : 0;
    int w = LeastWidth(i);
    if (lineUsed && x + gap + w > limit) {
      ++line;
      x = start;
      gap = 0;
    }
    // The last control that widens takes what is left of its line.
    const bool last = std::none_of(row.Members.begin() + static_cast<std::ptrdiff_t>(k) + 1, row.Members.end(),
                                   [this](size_t j) { return !MovesAcross(FControls[j]); });
    if (Widens(FControls[i]) && last && !anyAcross) w = std::max(w, limit - x - gap);
    place(i, x + gap, w);
    x += gap + w;
    lineUsed = true;
    previous = i;
  }
  if (across.empty()) return line * step;
  int needed = 0;
  for (size_t n = 0; n < across.size(); ++n) needed += LeastWidth(across[n]) + (n ? FSpacing.Gap : 0);
  if (lineUsed && x + FSpacing.Gap + needed > limit) ++line;
  int xr = limit;
  bool used = false;
  for (auto it = across.rbegin(); it != across.rend(); ++it) {
    const int w = LeastWidth(*it);
    int gap = used ? FSpacing.Gap : 0;
    if (used && xr - gap - w < start) {
      ++line;
      xr = limit;
      gap = 0;
    }
    place(*it, xr - gap - w, w);
    xr -= gap + w;
    used = true;
  }
  return line * step;
}

int TLayoutPlan::SmallestWidth() const {
  int smallest = 0;
  for (const TRow& row : FRows)
    for (size_t i : row.Members) smallest = std::max(smallest, 2 * row.Margin + LeastWidth(i));
  return smallest;
}

int TLayoutPlan::SmallestHeight(int width) const {
  std::vector<RECT> rects(FControls.size());
  width = std::max(width, SmallestWidth());
  int height = FNatural.cy;
  for (const TRow& row : FRows)
    if (width < FNatural.cx && !RowFitsAnchored(row, width)) height += FlowRow(row, width, rects);
  int shrink = height;  // no control grows down: nothing gives way
  bool grows = false;
  for (size_t i = 0; i < FControls.size(); ++i)
    if (GrowsDown(FControls[i])) {
      shrink = std::min(shrink, HeightOf(FControls[i].Bounds) - LeastHeight(i));
      grows = true;
    }
  return grows ? height - shrink : height;
}

SIZE TLayoutPlan::Minimum(SIZE room) const {
  const int width = std::max<int>(SmallestWidth(), std::min<int>(room.cx, FNatural.cx));
  return SIZE{width, std::max<int>(SmallestHeight(width), std::min<int>(room.cy, FNatural.cy))};
}

std::vector<RECT> TLayoutPlan::Arrange(SIZE client) const {
  const int width = std::max<int>(client.cx, SmallestWidth());
  const int height = std::max<int>(client.cy, SmallestHeight(width));
  std::vector<RECT> rects(FControls.size());
  std::vector<int> added(FRows.size(), 0);
  for (size_t row = 0; row < FRows.size(); ++row) {
    if (width < FNatural.cx && !RowFitsAnchored(FRows[row], width)) {
      added[row] = FlowRow(FRows[row], width, rects);
      continue;
    }
    const int more = width - FNatural.cx;
    for (size_t i : FRows[row].Members) {
      rects[i] = FControls[i].Bounds;
      if (MovesAcross(FControls[i])) OffsetRect(&rects[i], more, 0);
      if (Widens(FControls[i])) rects[i].right += more;
    }
  }
  // What the rows added pushes the rows below down; the rest of the height goes to the controls that
  // grow down, and those kept at the bottom edge move with it.
  const int rest = height - FNatural.cy - std::accumulate(added.begin(), added.end(), 0);
  int above = 0;
  for (size_t row = 0; row < FRows.size(); ++row) {
    for (size_t i : FRows[row].Members) {
      OffsetRect(&rects[i], 0, above);
      if (MovesDown(FControls[i])) OffsetRect(&rects[i], 0, rest);
      if (GrowsDown(FControls[i])) rects[i].bottom += rest;
    }
    above += added[row];
  }
  return rects;
}

#include "ui/VelStdCtrls.h"

#include "gui/WindowDC.h"

namespace {

const wchar_t Ellipsis[] = L"\u2026";

// The text without `removed` characters of its middle, "\u2026" in their place.
std::wstring CutMiddle(const std::wstring& text, size_t removed) {
  const size_t kept = text.size() - removed;
  const size_t front = (kept + 1) / 2;
  return text.substr(0, front) + Ellipsis + text.substr(text.size() - (kept - front));
}

// The fewest of 1 to count removed characters with which the text fits; count where none does. A
// text gets narrower as characters go, so a binary search finds it with few measurements.
size_t FewestRemoved(size_t count, const std::function<bool(size_t removed)>& fits) {
  size_t low = 1, high = count;
  while (low < high) {
    const size_t middle = low + (high - low) / 2;
    if (fits(middle)) high = middle;
    else low = middle + 1;
  }
  return low;
}

// Where the component that starts at `from` ends, its backslash included; the path's end where no
// backslash follows.
size_t AfterComponent(const std::wstring& path, size_t from) {
  const size_t slash = path.find(L'\\', from);
  return slash == std::wstring::npos ? path.size() : slash + 1;
}

// The characters of the path's root: "X:\\", "\\\\server\\share\\", either after "\\\\?\\" (the share's as
// "\\\\?\\UNC\\server\\share\\"); 0 for a relative path.
size_t RootLength(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return AfterComponent(path, AfterComponent(path, 8));
  size_t at = 0;
  if (path.starts_with(L"\\\\?\\")) at = 4;
  else if (path.starts_with(L"\\\\")) return AfterComponent(path, AfterComponent(path, 2));
  const bool drive = path.size() >= at + 3 && path[at + 1] == L':' && path[at + 2] == L'\\';
  return drive ? at + 3 : at;
}

}  // namespace

std::wstring VelFitPath(const std::wstring& head, const std::wstring& path, int room,
                        const std::function<int(const std::wstring&)>& width) {
  if (width(head + path) <= room) return head + path;
  const size_t root = RootLength(path);
  // A folder named with a backslash at its end keeps it with its name.
  const size_t last = path.size() > root + 1 ? path.rfind(L'\\', path.size() - 2) : std::wstring::npos;
  const size_t nameStart = last == std::wstring::npos || last < root ? root : last + 1;
  const std::wstring before = head + path.substr(0, root);
  const std::wstring name = path.substr(nameStart);
  if (nameStart > root + 1) {
    const std::wstring folders = path.substr(root, nameStart - 1 - root);
    const auto shown = [&](size_t removed) { return before + CutMiddle(folders, removed) + L"\\" + name; };
    const size_t removed = FewestRemoved(folders.size(), [&](size_t r) { return width(shown(r)) <= room; });
    if (width(shown(removed)) <= room) return shown(removed);
  }
  const std::wstring kept = before + (nameStart > root + 1 ? std::wstring(Ellipsis) + L"\\" : std::wstring());
  if (name.empty()) return kept;
  const auto shown = [&](size_t removed) { return kept + CutMiddle(name, removed); };
  return shown(FewestRemoved(name.size(), [&](size_t r) { return width(shown(r)) <= room; }));
}

void TVelPathLabel::SetPathCaption(const std::wstring& head, const std::wstring& path) {
  FPathStart = head.size();
  SetCaption(head + path);
}

std::wstring TVelPathLabel::GetLabelText() {
  const std::wstring text = Caption();
  if (text.empty() || FPathStart > text.size()) return text;
  return VelFitPath(text.substr(0, FPathStart), text.substr(FPathStart), Width(),
                    [this](const std::wstring& t) { return TextWidth(t); });
}

namespace {

// How far in from the list's edges an item's text is drawn, as the system's lists draw theirs.
constexpr int ItemMargin = 2;

// The item's text cut to the room, measured in the device context's font.
std::wstring FittedItem(HDC dc, const std::wstring& text, int room) {
  return VelFitPath(L"", text, room, [dc](const std::wstring& t) {
    SIZE size{};
    GetTextExtentPoint32W(dc, t.c_str(), static_cast<int>(t.size()), &size);
    return static_cast<int>(size.cx);
  });
}

}  // namespace

void TVelPathListBox::CreateParams(TCreateParams& params) {
  TListBox::CreateParams(params);
  // Drawn here, the strings kept by the list.
  params.Style = (params.Style & ~WS_HSCROLL) | LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
}

std::wstring TVelPathListBox::ShownItem(int index) {
  const TWindowDC dc(Handle(), Font());
  return FittedItem(dc.Get(), Item(index), ClientWidth() - 2 * ItemMargin);
}

void TVelPathListBox::DrawItem(const DRAWITEMSTRUCT& item) {
  const HDC dc = item.hDC;
  // Only the focus moved: its rectangle is drawn in exclusive-or, so drawing it again takes it away.
  if (item.itemAction == ODA_FOCUS) {
    DrawFocusRect(dc, &item.rcItem);
    return;
  }
  const bool selected = item.itemState & ODS_SELECTED;
  FillRect(dc, &item.rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
  if (item.itemID != static_cast<UINT>(-1)) {
    const HGDIOBJ old = Font() ? SelectObject(dc, Font()) : nullptr;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(!Enabled() ? COLOR_GRAYTEXT : selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    RECT text = item.rcItem;
    InflateRect(&text, -ItemMargin, 0);
    const std::wstring shown = FittedItem(dc, Item(static_cast<int>(item.itemID)), text.right - text.left);
    DrawTextW(dc, shown.c_str(), static_cast<int>(shown.size()), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (old) SelectObject(dc, old);
  }
  if (item.itemState & ODS_FOCUS) DrawFocusRect(dc, &item.rcItem);
}

std::wstring TVelTruncatingLabel::GetLabelText() {
  std::wstring text = Caption();
  const int width = Width();
  if (text.empty() || TextWidth(text) <= width) return text;
  std::wstring base = text;
  text = base + L"...";
  while (!text.empty() && TextWidth(text) > width) {
    if (!base.empty()) {
      base.pop_back();
      text = base + L"...";
    } else {
      text.pop_back();  // the dots go one by one
    }
  }
  return text;
}

void VelClearPanel(TPanel& panel) {
  panel.SetCaption(L"");
  panel.SetBevelInner(bvNone);
  panel.SetBevelOuter(bvNone);
}

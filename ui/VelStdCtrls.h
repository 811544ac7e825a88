// Labels of the library.
#pragma once

#include <functional>
#include <string>

#include "gui/Controls.h"

class TVelLabel : public TLabel {
public:
  using TLabel::TLabel;
};

// A label that draws its caption cut to its width with "..." at the end. The caption itself is
// never changed, so reading it gives the whole text. Meant for labels without automatic sizing.
class TVelTruncatingLabel : public TVelLabel {
public:
  using TVelLabel::TVelLabel;

  // The longest beginning of the caption that fits followed by "..."; where not even "..." fits,
  // "..", "." or nothing. A caption that fits is returned whole. Line breaks are not considered.
  std::wstring GetLabelText() override;
};

// head and path made to fit the room, as the width function measures texts: the text before the path
// stays whole; the folders between the path's root (a drive, a share) and its name lose characters
// from their middle first, "\u2026" in their place, so that the name stays whole as long as
// "root\u2026\name" fits; then the name loses characters from its middle too. A text that fits is
// returned unchanged.
std::wstring VelFitPath(const std::wstring& head, const std::wstring& path, int room,
                        const std::function<int(const std::wstring&)>& width);

// A label for a text that ends in a path ("Item 2 of 4 - Wipe file/folder: C:\\...\\name"): it draws it
// cut to its width by VelFitPath. The caption stays whole. Meant for labels without automatic sizing.
class TVelPathLabel : public TVelLabel {
public:
  using TVelLabel::TVelLabel;

  void SetPathCaption(const std::wstring& head, const std::wstring& path);
  std::wstring GetLabelText() override;

private:
  size_t FPathStart = 0;
};

// A list of paths that draws each one cut to the list's width by VelFitPath, so that its drive and its
// name stay in view; the items themselves stay whole. It needs no scrolling sideways.
class TVelPathListBox : public TListBox {
public:
  using TListBox::TListBox;

  // The item as it is drawn at the list's present width.
  std::wstring ShownItem(int index);

protected:
  void CreateParams(TCreateParams& params) override;
  void DrawItem(const DRAWITEMSTRUCT& item) override;
};

// Empties the panel's caption and takes away its inner and outer bevel, so that it only holds
// other controls.
void VelClearPanel(TPanel& panel);

// Labels of the library.
#pragma once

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

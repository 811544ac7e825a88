#include "ui/VelStdCtrls.h"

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

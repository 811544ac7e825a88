// A window's device context for measuring text, with a font selected into it, released on every way
// out. The screen's when the window is null.
#pragma once

#include <windows.h>

#include <string>

class TWindowDC {
public:
  TWindowDC(HWND wnd, HGDIOBJ font) : FWnd(wnd), FDC(GetDC(wnd)) {
    if (font) FOldFont = SelectObject(FDC, font);
  }
  ~TWindowDC() {
    if (FOldFont) SelectObject(FDC, FOldFont);
    ReleaseDC(FWnd, FDC);
  }
  TWindowDC(const TWindowDC&) = delete;
  TWindowDC& operator=(const TWindowDC&) = delete;
  HDC Get() const { return FDC; }

  // The width of the text on one line in the selected font.
  int TextWidth(const std::wstring& text) const {
    SIZE size{};
    GetTextExtentPoint32W(FDC, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  }

private:
  HWND FWnd;
  HDC FDC;
  HGDIOBJ FOldFont = nullptr;
};

// A context menu of a few commands, shown where the user asked for it.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

struct TMenuCommand {
  std::wstring Caption;  // empty: a separator
  bool Enabled = true;
  std::function<void()> Run;
};

// Shows the menu at the point of the screen (at the window's top left corner for (-1, -1), as the
// keyboard asks for it) and runs the chosen command once the menu is gone.
void ShowPopupMenu(HWND owner, POINT at, const std::vector<TMenuCommand>& commands);

/*
 * Turns the command list into a menu made anew for each call, waits for the choice and runs its
 * command before returning.
 */
#include "gui/PopupMenu.h"

#include "base/Handles.h"

void ShowPopupMenu(HWND owner, POINT at, const std::vector<TMenuCommand>& commands) {
  const TMenuHandle menu(CreatePopupMenu());
  if (!menu) return;
  for (size_t i = 0; i < commands.size(); ++i) {
    const TMenuCommand& command = commands[i];
    // A separator uses up its index too, so identifiers stay index + 1.
    if (command.Caption.empty()) {
      AppendMenuW(menu.Get(), MF_SEPARATOR, 0, nullptr);
    } else {
      // Identifiers start at 1: 0 is what the menu returns when nothing was chosen.
      AppendMenuW(menu.Get(), MF_STRING | (command.Enabled ? MF_ENABLED : MF_GRAYED), i + 1, command.Caption.c_str());
    }
  }
  if (at.x == -1 && at.y == -1) {
    RECT r{};
    GetWindowRect(owner, &r);
    at = {r.left, r.top};
  }
  // TPM_RETURNCMD hands back the identifier: 3 runs commands[2], 0 runs nothing.
  const int chosen = static_cast<int>(
      TrackPopupMenu(menu.Get(), TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x, at.y, 0, owner, nullptr));
  if (chosen > 0 && static_cast<size_t>(chosen) <= commands.size() && commands[chosen - 1].Run)
    commands[chosen - 1].Run();
}

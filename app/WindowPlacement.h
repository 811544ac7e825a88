// Where the main window was when it last closed: its size, position and maximised state, kept under
// HKCU\Software\Brisan with the other settings.
#pragma once

#include "gui/Forms.h"

// Puts the window back where it was, when that still falls on a monitor (moved into the monitor's
// work area where it reaches past it); otherwise it stays where its layout put it. A maximised window
// opens maximised, over the size it had before.
void RestoreWindowPlacement(TForm& form);
// Keeps where the window is now: its size and position as it is when not maximised, and whether it is.
void SaveWindowPlacement(TForm& form);

// The progress of the command-line program's operations as one line on standard error: what is
// being done, how far (percent), how fast and how long it will still take, redrawn in place.
#pragma once

#include <cstdint>
#include <string>

#include "base/Progress.h"

// What the line says of an operation that has done `done` of `total` in `seconds` (bytes, or files
// for the slack of a drive), cut to `width` characters: the title (shortened in its middle where it
// is too long), the percentage, the rate and the time left, e.g.
// "Shredding (Zeros pass 1/3) C:\data\a.bin  42%  85.3 MB/s  0:03 left".
std::wstring ProgressLineText(const std::wstring& title, TProgressKind kind, int64_t done, int64_t total,
                              double seconds, size_t width);

// True when standard error is a terminal or console, where the line is shown unless asked not to.
bool ErrorIsTerminal();

// The display that draws the line on standard error, at most ten times a second, and wipes it when
// the operation ends; the program's messages are pumped as with windows.
TProgressDisplay ConsoleProgressLine();

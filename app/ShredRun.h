// What a run does for one listed item, shared by the window and the command-line program.
#pragma once

#include <string>

#include "engine/Shredder.h"

// Shortens a path for the status line: at most maxLength characters, the middle replaced by "...".
std::wstring ShortenForDisplay(const std::wstring& text, int maxLength);

// Overwrites the slack of every file of a folder tree: the files of each folder first, then its
// subfolders, depth first. Hidden and system subfolders are entered too, so that no file of a
// shredded folder keeps its slack; links to folders elsewhere are not. Lets the message loop run
// once per folder.
void OverwriteFolderSlacks(TShredder& shredder, const std::wstring& folder, const std::wstring& mask, bool recurse);

// Slack first (of the file, or of every file of the folder), then the destruction of the item.
// srError also when the item is still there afterwards.
TShredResult ShredItem(TShredder& shredder, const std::wstring& item, bool silent);

// The sweep of a free-space run's full drive: the rounds of sweep files that fill a folder's freed
// name slots. TNameSweep::SweepFreedNames walks the drive's folders with it.
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

#include "base/Handles.h"
#include "engine/SweepFiles.h"

class TOperationContext;

// Fills the freed slots of a folder of the full drive with sweep files, round by round, each round of
// files until the folder refuses one for want of room; `entries` is how many of the folder's entries
// the sweep led files by. The files made before, in `files`, stay open through the first round; every
// file goes when its round is done. False with the error when the folder refused one for another reason.
bool FillFreedNames(const TOperationContext& context, const std::wstring& folder, TFolderFormat format, size_t entries,
                    std::vector<TFileHandle>& files, DWORD& error);

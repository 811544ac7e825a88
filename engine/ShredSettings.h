// The shredder's settings as plain values: what its host sets, and what an operation reads as they
// stood when it started.
#pragma once

#include <cstdint>
#include <string>

enum TShredMethod : uint8_t {
  smZeros = 0,
  smOnes = 1,
  smPseudorandom = 2,
  smRCMP = 3,
  smUSDOD_E = 4,
  smUSDOD_ECE = 5,
  smGutmann = 6,
};
constexpr int ShredMethodCount = 7;

// What each setting means is said at its accessors in TShredder.
struct TShredSettings {
  bool FileDirUseInt = true;
  bool FreeUseInt = true;
  std::wstring ExtFileExe;
  std::wstring ExtDirExe;
  std::wstring ExtFreeSpaceExe;
  bool ExtShredFilesThenDir = false;
  int64_t IntSegmentOffset = 0;
  int64_t IntSegmentLength = 1048576;
  TShredMethod IntMethod = smPseudorandom;
  int32_t IntPasses = 1;
  int32_t IntFreeSpcFileSize = 52428800;
  bool IntFreeSpcSmartFileSize = true;
  int32_t IntFreeSpcFileCreationBlkSize = 1048576;
  int32_t IntFileBufferSize = 1048576;
  bool ShredHardLinks = false;
  bool Verify = false;
};

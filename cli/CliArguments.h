// The arguments of brisan-cli: what the command line asks for, or why it makes no sense.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "engine/Shredder.h"

struct TCliOptions {
  std::wstring Command;
  std::vector<std::wstring> Items;
  TShredMethod Method = smPseudorandom;
  int32_t Passes = 1;
  bool Progress = false;
  bool Yes = false;
  bool HardLinks = false;
  bool Quiet = false;
  bool Verify = false;
  bool Strict = false;
  std::wstring Report;  // the record file; empty for none
  bool NoNameSweep = false;
  bool Help = false;     // the rest is not checked then
  bool Version = false;  // nor then; help comes first
};

struct TCliUsageError {
  std::wstring Text;
};

using TCliArguments = std::variant<TCliOptions, TCliUsageError>;

extern const wchar_t CliHelpText[];

// Reads the arguments that follow the program's name. Prints nothing.
TCliArguments ParseCliArguments(const std::vector<std::wstring>& args);

// The upper-case letter of "C", "C:" or "C:\\"; 0 for anything else.
wchar_t DriveLetterOf(const std::wstring& text);

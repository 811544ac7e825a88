// Text output of the command-line program: UTF-16 to a console, UTF-8 to a pipe or file.
#pragma once

#include <windows.h>

#include <string>

void Print(const std::wstring& text);
void PrintLine(const std::wstring& text);
void PrintError(const std::wstring& text);  // to standard error, with a line end
void PrintErrorText(const std::wstring& text);  // to standard error as it is

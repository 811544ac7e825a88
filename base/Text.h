// Conversions of text between the system's UTF-16 and the UTF-8 of pipes, files and the runtime.
#pragma once

#include <string>

// The UTF-8 form of the text; a text that cannot be converted gives an empty one.
std::string Utf8Of(const std::wstring& text);

// The one list of shredding methods: the name the command line takes for each, and the title the
// window's method list shows for it.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "engine/Shredder.h"

struct TShredMethodName {
  TShredMethod Method;
  const wchar_t* CliName;
  const wchar_t* WindowTitle;  // nullptr: the window does not offer the method
};

// Every method, in the order of the window's list (the methods it does not offer in between).
std::span<const TShredMethodName> ShredMethodNames();

// The method that the command line calls `name`; none for an unknown name.
std::optional<TShredMethod> MethodOfCliName(const std::wstring& name);

// The method behind entry `index` of the window's list; none outside the list.
std::optional<TShredMethod> MethodOfWindowIndex(int index);

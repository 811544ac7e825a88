// The translation hook. Every text the program builds for display passes through VelTranslateText
// right before use, and every library window is handed to VelTranslateComponent once it is created,
// so that a translation can be plugged in at one place. This program ships in one language: both
// leave everything as it is.
#pragma once

#include <string>
#include <string_view>

class TComponent;

std::wstring VelTranslateText(const std::wstring& text);
void VelTranslateComponent(TComponent& component);

// Properties and classes whose texts a translation must leave alone (categories, help keywords,
// notebook pages, input method names, fonts). Registered at start-up.
void VelIgnoreTranslationProperty(std::wstring_view className, std::wstring_view propertyName);
void VelIgnoreTranslationClass(std::wstring_view className);

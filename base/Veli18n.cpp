/*
 * Gives the translation hooks inert bodies: a text comes back as an equal copy, and names
 * registered during static initialization are dropped, not stored.
 */
#include "base/Veli18n.h"

std::wstring VelTranslateText(const std::wstring& text) { return text; }

void VelTranslateComponent(TComponent&) {}

void VelIgnoreTranslationProperty(std::wstring_view, std::wstring_view) {}

void VelIgnoreTranslationClass(std::wstring_view) {}

namespace {

// The start-up registrations; there is nothing to undo at shutdown.
const bool Registered = [] {
  VelIgnoreTranslationProperty(L"TAction", L"Category");
  VelIgnoreTranslationProperty(L"TControl", L"HelpKeyword");
  VelIgnoreTranslationProperty(L"TNotebook", L"Pages");
  VelIgnoreTranslationProperty(L"TControl", L"ImeName");
  VelIgnoreTranslationClass(L"TFont");
  // The constant needs some value; initializing it is what runs the calls above.
  return true;
}();

}  // namespace

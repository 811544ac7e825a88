// The version is set once, in the project's CMake version: the program's version resource and the
// main window's title and About box say the same.
#include <gtest/gtest.h>

#include <memory>

#include "app/Unit1.h"
#include "brisan_version.h"
#include "support/GuiSupport.h"

using namespace testing_support;

namespace {

// The version resource of this program, which carries the same resources as Brisan.
std::vector<BYTE> OwnVersionResource() {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::vector<BYTE> data(GetFileVersionInfoSizeW(self, nullptr));
  if (data.empty() || !GetFileVersionInfoW(self, 0, static_cast<DWORD>(data.size()), data.data())) data.clear();
  return data;
}

std::wstring StringOf(std::vector<BYTE>& data, const wchar_t* name) {
  void* text = nullptr;
  UINT length = 0;
  const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
  if (!VerQueryValueW(data.data(), path.c_str(), &text, &length)) return L"<none>";
  return static_cast<const wchar_t*>(text);
}

TEST(Version, TheResourceCarriesTheProjectsVersion) {
  std::vector<BYTE> data = OwnVersionResource();
  ASSERT_FALSE(data.empty());
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(data.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, static_cast<DWORD>(MAKELONG(BRISAN_VERSION_MINOR, BRISAN_VERSION_MAJOR)));
  EXPECT_EQ(fixed->dwFileVersionLS, static_cast<DWORD>(MAKELONG(0, BRISAN_VERSION_PATCH)));
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(StringOf(data, L"FileVersion"), L"" BRISAN_VERSION ".0");
  EXPECT_EQ(StringOf(data, L"ProductVersion"), L"" BRISAN_VERSION);
}

TEST(Version, TheWindowAndTheAboutBoxNameIt) {
  InitApplication();
  auto form = std::make_unique<TForm1>(nullptr, std::vector<std::wstring>{});
  EXPECT_EQ(WindowText(form->Handle()), L"Brisan " BRISAN_VERSION_SHORT);
  EXPECT_EQ(TForm1::AboutText().rfind(L"Brisan " BRISAN_VERSION_SHORT L" is freeware.", 0), 0u);
  // The short form is the full one without its patch level.
  EXPECT_EQ(std::string(BRISAN_VERSION).rfind(BRISAN_VERSION_SHORT ".", 0), 0u);
}

}  // namespace

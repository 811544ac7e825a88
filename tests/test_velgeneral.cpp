// Path, drive, time-stamp, version and placeholder helpers, and the loading of system libraries.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <regex>

#include "base/SystemLibrary.h"
#include "base/VelGeneral.h"
#include "support/TestSupport.h"
#include "util/VelWinHttp_API.h"
#include "util/VelWindows64.h"

using testing_support::Lower;
using testing_support::ScratchDir;

namespace {

// Without a backslash rfind gives npos, and npos + 1 wraps to 0, so the whole text comes back. A
// path that ends in a backslash gives an empty string.
std::wstring LastElement(const std::wstring& path) { return path.substr(path.rfind(L'\\') + 1); }

// The whole name must match: one to eight characters, then optionally a dot and one to three more.
// Lower-case letters, spaces and a second dot do not match, so "README.TXT" passes and "name.text"
// does not.
bool IsShortName(const std::wstring& name) {
  static const std::wregex shape(L"[A-Z0-9_~!#$%&'()@^`{}-]{1,8}(\\.[A-Z0-9_~!#$%&'()@^`{}-]{1,3})?");
  return std::regex_match(name, shape);
}

// ---- Names from listings

TEST(VelIsHoldableName, RefusesWhatWouldNameAnotherPlaceOnceJoinedToItsFolder) {
  for (const wchar_t* name : {L"a.txt", L"~STUtmp.1", L"name.", L"trailing ", L"\u00e9t\u00e9", L"a b#c!{}"})
    EXPECT_TRUE(VelIsHoldableName(name)) << name;
  // The length is given because the constructor would otherwise stop at the NUL and leave just
  // "a", which is an acceptable name.
  const std::wstring withNul(L"a\0b", 3);
  for (const std::wstring& name :
       {std::wstring(), std::wstring(L"."), std::wstring(L".."), std::wstring(L"..\\x"), std::wstring(L"a/b"),
        std::wstring(L"f.txt:hidden"), std::wstring(L"a<b"), std::wstring(L"a>b"), std::wstring(L"a\"b"),
        std::wstring(L"a|b"), std::wstring(L"a?b"), std::wstring(L"*"), std::wstring(L"tab\tname"), withNul})
    EXPECT_FALSE(VelIsHoldableName(name)) << name.c_str();
}

// ---- Short and long forms

class LongNames : public testing::Test {
protected:
  // The members below are initialised in the order of their declaration, each from the one before:
  // root, then dir, then file. Changing that order would build a path from a string that does not
  // exist yet.
  void SetUp() override {
    testing_support::MakeDir(dir);
    testing_support::WriteFileText(file, "x");
  }
  ScratchDir root;
  const std::wstring dir = root / L"Long directory name";
  const std::wstring file = dir + L"\\My long document name.txt";
};

TEST_F(LongNames, ShortFormHasThe83ShapeAndLeadsBackToTheLongForm) {
  const std::wstring shortFile = VelToShortPath(file);
  ASSERT_FALSE(shortFile.empty());
  EXPECT_TRUE(IsShortName(LastElement(shortFile))) << shortFile;
  // Cutting the path at its last backslash leaves the folder, whose own last element must have
  // been shortened too, not just the file name.
  EXPECT_TRUE(IsShortName(LastElement(shortFile.substr(0, shortFile.rfind(L'\\'))))) << shortFile;
  EXPECT_TRUE(testing_support::FileExists(shortFile));
  EXPECT_EQ(VelToLongPath(shortFile), file);

  // Elements that are long already are looked up too, so the case comes from the disk.
  EXPECT_EQ(VelToLongPath(Lower(file)), file);
  // A lower-case drive letter comes back upper-case, in both forms.
  EXPECT_EQ(VelToShortPath(Lower(file)).substr(0, 2), file.substr(0, 2));
}

TEST_F(LongNames, DirectoriesKeepATrailingBackslash) {
  const std::wstring shortDir = VelToShortPath(dir + L"\\");
  ASSERT_FALSE(shortDir.empty());
  EXPECT_EQ(shortDir.back(), L'\\');
  EXPECT_EQ(VelToLongPath(shortDir), dir + L"\\");
  EXPECT_EQ(VelToLongPath(Lower(dir)), dir);
  // The first three characters are the drive's root, which has no element to look up, so only the
  // case of its letter can change.
  const std::wstring drive = Lower(dir.substr(0, 3));  // s:\ .
  EXPECT_EQ(VelToLongPath(drive), dir.substr(0, 3));
}

TEST_F(LongNames, ElementNames) {
  EXPECT_EQ(VelLongElementName(VelToShortPath(file)), L"My long document name.txt");
  EXPECT_EQ(VelLongElementName(dir), L"Long directory name");
  EXPECT_EQ(VelLongElementName(dir + L"\\"), L"");  // a trailing backslash makes the search fail
  EXPECT_EQ(VelLongElementName(dir.substr(0, 3)), L"");
  const std::wstring shortFile = VelToShortPath(file);
  EXPECT_EQ(VelShortElementName(file), shortFile.substr(shortFile.rfind(L'\\') + 1));
  // The element is looked up on the disk, so a name without a file gives an empty result rather
  // than a guess.
  EXPECT_EQ(VelShortElementName(dir + L"\\missing.txt"), L"");
}

TEST_F(LongNames, NamesThatAreTheirOwnShortNames) {
  // Whatever the table calls a short name, the system's short form of it is the name itself.
  struct Case {
    const wchar_t* name;
    bool isShort;
  };
  // The false rows cover a name of nine characters, an extension of four, two dots, a space, a
  // trailing or leading dot, an empty name, a plus sign and accented letters.
  for (const Case c : {Case{L"f1", true}, Case{L"README.TXT", true}, Case{L"a-b_c~1.x", true}, Case{L"12345678.123", true},
                       Case{L"123456789", false}, Case{L"name.text", false}, Case{L"a.b.c", false}, Case{L"a b.txt", false},
                       Case{L"name.", false}, Case{L".hidden", false}, Case{L"", false}, Case{L"a+b.txt", false},
                       Case{L"\u00e9t\u00e9.txt", false}}) {
    EXPECT_EQ(VelIsShortName(c.name), c.isShort) << c.name;
    // Only the names called short get a file. For the others the system would make up a different
    // short form, and the empty name would stand for the folder itself.
    if (!c.isShort || !*c.name) continue;
    const std::wstring path = dir + L"\\" + c.name;
    testing_support::WriteFileText(path, "x");
    EXPECT_EQ(VelShortElementName(path), c.name);
  }
}

TEST(Paths, AShortFormLongerThanTheClassicLimitComesBackWhole) {
  ScratchDir root;
  std::wstring deep = root.Path();
  while (deep.size() < 300) {
    deep += L"\\abcdefgh";
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + deep).c_str(), nullptr));
  }
  if (!testing_support::DirExists(deep)) GTEST_SKIP() << "this system does not open paths of 300 characters";
  EXPECT_EQ(VelToShortPath(deep), deep);  // eight-letter lower-case names are their own short names
  EXPECT_EQ(VelToLongPath(deep), deep);
}

TEST(Paths, BadInputGivesEmptyResults) {
  ScratchDir root;
  testing_support::WriteFileText(root / L"f.txt", "x");
  // All four helpers must agree on each of these: missing files and folders, characters that
  // Windows forbids or reads as wildcards, a lone surrogate, a name of 300 characters, a drive
  // taken to be absent, and embedded NULs. The length 8 counts five characters of "f.txt", the NUL
  // and two of ".x"; a helper that passed on only the C string would find the existing f.txt.
  const std::wstring bad[] = {
      L"",
      root / L"missing.txt",
      root / L"missing\\f.txt",
      root / L"a<b",
      root / L"a|b",
      root / L"a\"b",
      root / L"*.txt",
      root / (L"x\xD800y"),
      root / std::wstring(300, L'n'),
      L"Q:\\nothing",
      root / std::wstring(L"f.txt\0.x", 8),  // a NUL inside: the part before it exists
      std::wstring(L"\0", 1),
  };
  for (const std::wstring& path : bad) {
    SCOPED_TRACE(testing::PrintToString(path));
    EXPECT_EQ(VelToShortPath(path), L"");
    EXPECT_EQ(VelToLongPath(path), L"");
    EXPECT_FALSE(VelFileExists(path));
    EXPECT_FALSE(VelDirExists(path));
  }
}

TEST(Paths, ExistenceTests) {
  ScratchDir root;
  testing_support::WriteFileText(root / L"f.txt", "x");
  // Hidden and system files are left out of some listings, so the existence test is made on one
  // that carries both attributes.
  SetFileAttributesW((root / L"f.txt").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
  EXPECT_TRUE(VelFileExists(root / L"f.txt"));
  EXPECT_FALSE(VelDirExists(root / L"f.txt"));
  EXPECT_FALSE(VelFileExists(root.Path()));
  EXPECT_TRUE(VelDirExists(root.Path()));
  EXPECT_TRUE(VelDirExists(root.Path() + L"\\"));
  // A file opened without sharing is still there.
  const TFileHandle locked(CreateFileW((root / L"f.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
  ASSERT_TRUE(locked.Valid());
  EXPECT_TRUE(VelFileExists(root / L"f.txt"));
}

// A share \\brisan<pid>\pub for the length of a test. Wine serves \\server\share from the folder
// dosdevices\unc\server\share of its prefix, which the test reaches through drive Z:.
class Share : public testing::Test {
protected:
  // Skips where there is no Wine prefix. The names are stored before the folders are made, so that
  // TearDown can clean up even when a later step here fails.
  void SetUp() override {
    const wchar_t* prefix = _wgetenv(L"WINEPREFIX");
    if (!prefix || !*prefix || !testing_support::DirExists(L"Z:\\")) GTEST_SKIP() << "needs a Wine prefix";
    std::wstring unc = L"Z:" + std::wstring(prefix) + L"/dosdevices/unc";
    std::replace(unc.begin(), unc.end(), L'/', L'\\');
    // Noted before MakeDir creates the folder; asked afterwards, it would always look as if the
    // folder had been there already.
    removeUnc = !testing_support::DirExists(unc);
    // The process id keeps test runs that go on at the same time on separate servers.
    server = L"brisan" + std::to_wstring(GetCurrentProcessId());
    serverFolder = unc + L"\\" + server;
    uncFolder = unc;
    testing_support::MakeDir(unc);
    testing_support::MakeDir(serverFolder);
    testing_support::MakeDir(serverFolder + L"\\pub");
    testing_support::MakeDir(serverFolder + L"\\pub\\Documents and settings");
    testing_support::WriteFileText(serverFolder + L"\\pub\\Documents and settings\\A long file.txt", "x");
    share = L"\\\\" + server + L"\\pub";
    ASSERT_TRUE(testing_support::DirExists(share));
  }
  void TearDown() override {
    // gtest calls TearDown after a skipped SetUp too. serverFolder is then still empty and must
    // not be handed to RemoveTree.
    if (!serverFolder.empty()) testing_support::RemoveTree(serverFolder);
    // RemoveDirectoryW removes only an empty folder, so the server folder of another run keeps
    // this one in place.
    if (removeUnc) RemoveDirectoryW(uncFolder.c_str());
  }
  bool removeUnc = false;
  std::wstring server, serverFolder, uncFolder, share;
};

TEST_F(Share, ShareRootStaysAsItIs) {
  EXPECT_EQ(VelToLongPath(share), share);
  EXPECT_EQ(VelCountChar(L'\\', share), 3);
}

// The server and share names must come through unchanged, because they are not entries of a folder
// and have no short form to look up. The folder and the file below them must make the round trip.
TEST_F(Share, OnlyTheElementsBelowTheShareAreConverted) {
  const std::wstring file = share + L"\\Documents and settings\\A long file.txt";
  const std::wstring shortFile = VelToShortPath(file);
  if (shortFile.empty()) GTEST_SKIP() << "this system gives no short form of a path on a share";
  EXPECT_TRUE(shortFile.starts_with(share + L"\\")) << shortFile;
  EXPECT_EQ(VelToLongPath(shortFile), file);
}

TEST(Paths, CountChar) {
  EXPECT_EQ(VelCountChar(L'\\', L"\\\\srv\\share"), 3);
  EXPECT_EQ(VelCountChar(L'x', L""), 0);
  EXPECT_EQ(VelCountChar(L'a', L"Aa"), 1);
  // Counting goes by 16-bit units, so even a lone surrogate, which is no valid character, is found
  // both times.
  EXPECT_EQ(VelCountChar(L'\xD800', std::wstring(L"\xD800q\xD800", 3)), 2);
}

// ---- Drives

TEST(Drives, DevicePath) {
  EXPECT_EQ(VelDriveDevicePath(L'e'), L"\\\\.\\E:");
  EXPECT_EQ(VelDriveDevicePath(L'E'), L"\\\\.\\E:");
  EXPECT_EQ(VelDriveDevicePath(L'\x00E9'), L"\\\\.\\\x00E9:");  // only a to z change case
}

TEST(Drives, PartitionRecordIsFilledOrLeftAlone) {
  PARTITION_INFORMATION record;
  // A pattern that is unlikely to be a real answer. Had the record been zeroed instead, a failing
  // call that cleared it would go unnoticed.
  memset(&record, 0xAB, sizeof record);
  const PARTITION_INFORMATION before = record;
  EXPECT_FALSE(VelPartitionInfoOfDrive(L'q', record));  // no drive Q
  EXPECT_EQ(memcmp(&record, &before, sizeof record), 0);
  EXPECT_FALSE(VelPartitionInfoOfDevice(L"", record));
  EXPECT_EQ(memcmp(&record, &before, sizeof record), 0);

  // The scratch drive exists. Wine answers no partition request (error 50), so there the record must
  // stay untouched; Windows fills it.
  if (VelPartitionInfoOfDrive(testing_support::ScratchRoot()[0], record))
    EXPECT_GT(record.PartitionLength.QuadPart, 0);
  else
    EXPECT_EQ(memcmp(&record, &before, sizeof record), 0);
}

// ---- Time stamps

SYSTEMTIME LocalTime(const FILETIME& utc) {
  FILETIME local;
  SYSTEMTIME time{};
  FileTimeToLocalFileTime(&utc, &local);
  FileTimeToSystemTime(&local, &time);
  return time;
}

TEST(FileTimes, DosTimeOf1980IsReadBackAsLocalMidnight) {
  ScratchDir root;
  const std::wstring path = root / L"stamped.txt";
  testing_support::WriteFileText(path, "x");
  {
    const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                          nullptr));
    ASSERT_TRUE(file.Valid());
    // The upper word is the date: years since 1980 in the top seven bits, then four bits of month
    // and five of day. 0x0021 is year 0, month 1, day 1; the lower word 0 is midnight. The block
    // closes this handle before the next open, which would fail while a handle without sharing is
    // held.
    EXPECT_EQ(VelSetFileTimesFromDos(file.Get(), 0x00210000), 0u);  // 1980-01-01 00:00:00
  }
  const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
  FILETIME creation, access, write;
  ASSERT_TRUE(GetFileTime(file.Get(), &creation, &access, &write));
  // Wine keeps no creation time, so only the two times that every system stores are read back.
  for (const FILETIME& stamp : {access, write}) {
    const SYSTEMTIME t = LocalTime(stamp);
    EXPECT_EQ(std::vector<int>({t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond}),
              std::vector<int>({1980, 1, 1, 0, 0, 0}));
  }
}

TEST(FileTimes, FailuresGiveTheErrorCodeAndChangeNothing) {
  EXPECT_EQ(VelSetFileTimesFromDos(INVALID_HANDLE_VALUE, 0x00210000), DWORD(ERROR_INVALID_HANDLE));

  ScratchDir root;
  const std::wstring path = root / L"kept.txt";
  testing_support::WriteFileText(path, "x");
  const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0,
                                        nullptr));
  FILETIME before, after, unused;
  // The creation and access times both land in unused; only the last-write time is compared.
  ASSERT_TRUE(GetFileTime(file.Get(), &unused, &unused, &before));
  // Each value breaks one part: 0x01A1 holds month 13 and day 1, 0x0020 holds month 1 and day 0,
  // and 0xFFFF holds hour 31, minute 63 and second 62, since seconds are stored halved.
  const uint32_t invalid[] = {0x01A10000,   // month 13
                              0x00200000,   // day 0
                              0x0021FFFF};  // 31:63:62
  for (uint32_t dosTime : invalid) EXPECT_NE(VelSetFileTimesFromDos(file.Get(), dosTime), 0u) << std::hex << dosTime;
  ASSERT_TRUE(GetFileTime(file.Get(), &unused, &unused, &after));
  EXPECT_EQ(CompareFileTime(&before, &after), 0);
}

// ---- Windows version

TEST(WindowsVersion, EveryRowOfTheTable) {
  struct Row {
    DWORD platform, major, minor;
    BYTE productType;
    int metric98;
    uint8_t code;
  };
  constexpr DWORD nt = VER_PLATFORM_WIN32_NT, win9x = VER_PLATFORM_WIN32_WINDOWS;
  // The code depends on more than the version. 5.2 gives 6 when the metric is 1 but 7 when it is 0
  // or 2, and 6.0 gives 8 for product type 1 but 9 for types 2 and 3. Codes index
  // VelWindowsVersionNames, so renumbering one means changing that table with it.
  const Row rows[] = {
      {win9x, 4, 0, 0, 0, 0},   {win9x, 4, 10, 0, 0, 1},  {win9x, 4, 90, 0, 0, 2},  {0, 3, 1, 0, 0, 2},
      {nt, 3, 51, 0, 0, 3},     {nt, 4, 0, 1, 0, 3},      {nt, 5, 0, 1, 0, 4},      {nt, 5, 3, 1, 0, 4},
      {nt, 5, 1, 1, 0, 5},      {nt, 5, 2, 3, 1, 6},      {nt, 5, 2, 3, 0, 7},      {nt, 5, 2, 3, 2, 7},
      {nt, 6, 0, 1, 0, 8},      {nt, 6, 0, 3, 0, 9},      {nt, 6, 0, 2, 0, 9},      {nt, 6, 1, 3, 0, 10},
      {nt, 6, 1, 1, 0, 11},     {nt, 6, 2, 1, 0, 8},      {nt, 6, 2, 3, 0, 8},      {nt, 6, 3, 1, 0, 8},
      {nt, 7, 0, 1, 0, 11},     {nt, 10, 0, 1, 0, 11},    {nt, 10, 0, 3, 0, 11},
  };
  for (const Row& r : rows)
    EXPECT_EQ(VelClassifyWindowsVersion(r.platform, r.major, r.minor, r.productType, r.metric98), r.code)
        << r.platform << " " << r.major << "." << r.minor << " type " << int(r.productType) << " metric "
        << r.metric98 << ": expected " << testing::PrintToString(std::wstring(VelWindowsVersionNames[r.code]));
}

TEST(WindowsVersion, TheRunningSystemIsAnNtSystem) {
  const uint8_t code = VelWindowsVersionCode();
  // In the table above, codes 0 to 2 come only from platforms other than NT, and the NT rows start
  // at 3.
  EXPECT_GE(code, 3);
}

// ---- Placeholders

TEST(Placeholders, FillingRules) {
  using V = std::vector<TVelPlaceholderValue>;
  // Twelve values make two-digit numbers valid, which the row with %12, %10 and %11 needs.
  V twelve;
  for (int i = 1; i <= 12; ++i) twelve.emplace_back(L"v" + std::to_wstring(i));
  struct Case {
    std::wstring text;
    V values;
    std::wstring expected;
  };
  // The rows fit filling from the highest number down. "%2" with "A" and "%1" first becomes "%1"
  // and then "A"; going upwards it would stay "%1". The same order keeps %12 from being read as %1
  // followed by 2. A number without a value stays as text.
  const Case cases[] = {
      {L"%1 of %2", {L"3", int64_t(4)}, L"3 of 4"},
      {L"%2", {L"A", L"%1"}, L"A"},  // text inserted for %2 is searched for %1
      {L"%1 %2 %3", {L"a", L"b"}, L"a b %3"},
      {L"%12 %10 %1 %11", twelve, L"v12 v10 v1 v11"},
      {L"%10", {L"x"}, L"x0"},  // with one value, %10 is %1 followed by 0
      {L"%1", {L"%1"}, L"%1"},  // inserted text is not searched again for the same number
      {L"%1%1%", {L"ab"}, L"abab%"},
      {L"100% of %%1 %", {L"x"}, L"100% of %x %"},
      {L"%1 %2", {int64_t(-42), int64_t(9223372036854775807)}, L"-42 9223372036854775807"},
      {L"%1 and %2", {}, L"%1 and %2"},
      {L"", {L"x"}, L""},
      {L"%1", {L""}, L""},
  };
  for (const Case& c : cases) EXPECT_EQ(VelFillPlaceholders(c.text, c.values), c.expected) << c.text;
}

// ---- System libraries

std::wstring ModulePath(HMODULE module) {
  std::wstring path(MAX_PATH, L'\0');
  // The call returns the length without the closing NUL, so the resize trims the buffer to the
  // path; a failure returns 0 and leaves it empty.
  path.resize(GetModuleFileNameW(module, path.data(), MAX_PATH));
  return Lower(path);
}

std::wstring SystemFolder() {
  std::wstring folder(MAX_PATH, L'\0');
  folder.resize(GetSystemDirectoryW(folder.data(), MAX_PATH));
  // The closing backslash makes the prefix test stop at a whole folder name, so a folder whose
  // name merely starts the same way does not match. Lower case on both sides makes the comparison
  // ignore case.
  return Lower(folder) + L"\\";
}

TEST(SystemLibraries, StartUpUnitsLoadFromTheSystemFolder) {
  ASSERT_NE(VelWinHttpModule(), nullptr);
  EXPECT_TRUE(ModulePath(VelWinHttpModule()).starts_with(SystemFolder())) << ModulePath(VelWinHttpModule());
  const TVelWow64Functions& wow64 = VelWow64Functions();
  ASSERT_NE(wow64.IsWow64Process, nullptr);
  BOOL isWow64 = TRUE;
  EXPECT_TRUE(wow64.IsWow64Process(GetCurrentProcess(), &isWow64));
}

// The same sources build a 32-bit and a 64-bit program, and the two must answer differently: the
// 64-bit one is never under WOW64 (its redirection switches have nothing to switch), the 32-bit one
// is under WOW64 exactly where the system itself is 64-bit.
TEST(SystemLibraries, WidthAnswersFitTheBuild) {
  // A module handle is the address at which the image is mapped, so the headers can be read
  // straight from memory: the DOS header comes first, and its e_lfanew is the offset of the NT
  // headers.
  const auto* image = reinterpret_cast<const BYTE*>(GetModuleHandleW(nullptr));
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
  const auto* headers = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
  SYSTEM_INFO native{};
  // GetSystemInfo would describe the emulated 32-bit processor to a program under WOW64; the
  // native call names the real one, which the 32-bit expectation below depends on.
  GetNativeSystemInfo(&native);
  const bool system64 = native.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64;
  // Starts as TRUE so that, in a 64-bit build, a call that succeeded without writing an answer
  // would fail the test.
  BOOL isWow64 = TRUE;
  ASSERT_TRUE(VelWow64Functions().IsWow64Process(GetCurrentProcess(), &isWow64));

  struct TWidth {
    WORD machine;
    WORD optionalMagic;
    bool wow64;
  };
  // Pointer size tells the builds apart. A 32-bit build expects WOW64 to equal system64, so it
  // passes on a 32-bit system as well as on a 64-bit one.
  const TWidth expected = sizeof(void*) == 8
                              ? TWidth{IMAGE_FILE_MACHINE_AMD64, IMAGE_NT_OPTIONAL_HDR64_MAGIC, false}
                              : TWidth{IMAGE_FILE_MACHINE_I386, IMAGE_NT_OPTIONAL_HDR32_MAGIC, system64};
  EXPECT_EQ(headers->FileHeader.Machine, expected.machine);
  EXPECT_EQ(headers->OptionalHeader.Magic, expected.optionalMagic);
  // A BOOL may hold any non-zero value for true, so it is reduced to a bool before the comparison.
  EXPECT_EQ(isWow64 != FALSE, expected.wow64) << "system64=" << system64;
  if (sizeof(void*) == 8) {
    EXPECT_TRUE(system64);
  }
}

// Copies a system DLL under a new name into a folder, as someone planting a DLL there would.
void Plant(const std::wstring& path) {
  ASSERT_TRUE(CopyFileW((SystemFolder() + L"version.dll").c_str(), path.c_str(), FALSE));
}

TEST(SystemLibraries, APlantedDllIsNeverLoaded) {
  ScratchDir root;
  Plant(root / L"brisanplanted.dll");
  Plant(root / L"brisanplanted2.dll");
  // Declared after root and so destroyed before it. Windows does not remove a folder that is a
  // process's current directory.
  const testing_support::CurrentDirectory inRoot(root.Path());

  // The refusals cover a bare name that exists in the current folder, a full path, a relative path
  // and an empty name.
  EXPECT_FALSE(LoadSystemLibrary(L"brisanplanted.dll").Loaded());
  EXPECT_FALSE(LoadSystemLibrary(root / L"brisanplanted.dll").Loaded());  // names with a path are refused
  EXPECT_FALSE(LoadSystemLibrary(L"..\\brisanplanted.dll").Loaded());
  EXPECT_FALSE(LoadSystemLibrary(L"").Loaded());
  {
    // The plain search of the current folder would have found it.
    const TSystemLibrary planted(LoadLibraryW(L"brisanplanted.dll"));
    EXPECT_TRUE(planted.Loaded());
  }
  const TSystemLibrary version = LoadSystemLibrary(L"version.dll");
  ASSERT_TRUE(version.Loaded());
  EXPECT_NE(version.Proc("GetFileVersionInfoSizeW"), nullptr);
  // An unknown export gives null rather than a failure, so callers must check the pointer before
  // they use it.
  EXPECT_EQ(version.Proc("NoSuchFunction"), nullptr);

  // After the start-up call even the plain search passes the current folder by.
  ASSERT_TRUE(RestrictDllSearchToSystemFolder());
  // The second copy has a name that was not loaded before, since Windows answers a request for an
  // already loaded module without searching. This check must stay last: the plain load above has
  // to succeed, which it could not do once the search is restricted.
  const TSystemLibrary planted2(LoadLibraryW(L"brisanplanted2.dll"));
  EXPECT_FALSE(planted2.Loaded());
}

}  // namespace

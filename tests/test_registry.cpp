// Registry key destruction on the real registry of the test prefix: every value is overwritten as
// its type says and flushed before the key tree goes; keys without a root or a path are refused.
#include <gtest/gtest.h>

#include "base/Handles.h"
#include <windows.h>

#include <sddl.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/Registry.h"
#include "engine/Shredder.h"
#include "base/Exception.h"

namespace {

// A value compares equal only if both its type and its raw bytes match, so a snapshot comparison
// also catches a value that kept its bytes but changed its type or length.
struct TStoredValue {
  DWORD Type;
  std::vector<uint8_t> Data;
  bool operator==(const TStoredValue&) const = default;
};
using TKeySnapshot = std::map<std::wstring, TStoredValue>;

// Copies the text's storage byte for byte. Reading one character past size() is valid because
// c_str() ends in a null, so "ab" gives 3 characters of 2 bytes, 6 bytes in all.
std::vector<uint8_t> Utf16Bytes(const std::wstring& text, bool terminated = true) {
  const auto* p = reinterpret_cast<const uint8_t*>(text.c_str());
  return std::vector<uint8_t>(p, p + (text.size() + (terminated ? 1 : 0)) * sizeof(wchar_t));
}

// Puts a null behind each part, and Utf16Bytes adds the one that closes the list: "secret" and
// "list" give 7 + 5 + 1 = 13 characters, 26 bytes.
std::vector<uint8_t> MultiString(std::initializer_list<std::wstring> parts) {
  std::wstring joined;
  for (const std::wstring& part : parts) joined += part + L'\0';
  return Utf16Bytes(joined);  // the final terminator ends the list
}

// Lays the value out lowest byte first, as REG_DWORD and REG_QWORD store it: 0xDEADBEEF with a
// count of 4 becomes EF BE AD DE. The count must not exceed 8, since a shift by 64 bits or more is
// undefined.
std::vector<uint8_t> Bytes(uint64_t value, size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return bytes;
}

// Any failure to open counts as absent, a denied access included. The open follows registry links,
// so for a link the answer is about the key it leads to.
bool KeyExists(const std::wstring& path) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// RegCreateKeyExW also makes missing parent keys, without values, and opens a key that is already
// there; values not named here then stay as they were. A failed ASSERT_EQ leaves only this helper,
// not the test that called it, and it needs the void return type.
void CreateKey(const std::wstring& path, const TKeySnapshot& values = {}) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  for (const auto& [name, value] : values)
    EXPECT_EQ(RegSetValueExW(key, name.c_str(), 0, value.Type, value.Data.data(), static_cast<DWORD>(value.Data.size())),
              ERROR_SUCCESS);
  RegCloseKey(key);
}

// Every value of a key below HKEY_CURRENT_USER, as stored.
TKeySnapshot ReadKey(const std::wstring& path) {
  TKeySnapshot snapshot;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return snapshot;
  // A value name has at most 16383 characters, so with its null it fits and the enumeration cannot
  // stop early on a long name.
  std::wstring name(16384, L'\0');
  for (DWORD index = 0;; ++index) {
    // The call takes the buffer's size here and returns the name's length without the null, so
    // this has to be set anew each round; otherwise a short name would shrink the room for the
    // next one.
    DWORD nameLength = static_cast<DWORD>(name.size());
    DWORD type = 0;
    DWORD size = 0;
    // Only the name and the data size are asked for here. Running out of values ends the loop, and
    // so does every other error, which then shows up as a snapshot that lacks values.
    if (RegEnumValueW(key, index, name.data(), &nameLength, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) break;
    const std::wstring valueName(name.data(), nameLength);
    std::vector<uint8_t> data(size);
    // Reads the data by name now that its size is known. The size is written back, and the resize
    // below cuts the vector to what was really read.
    RegQueryValueExW(key, valueName.c_str(), nullptr, &type, data.data(), &size);
    data.resize(size);
    snapshot[valueName] = {type, data};
  }
  RegCloseKey(key);
  return snapshot;
}

// Gives the empty string on any failure, so a caller that builds a path from it should check for
// that first.
std::wstring CurrentUserSid() {
  HANDLE rawToken = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &rawToken)) return {};
  const TKernelHandle token(rawToken);
  // TOKEN_USER is followed by the SID it points to in the same buffer. A SID takes at most 68
  // bytes, so one call with a fixed size is enough.
  std::vector<uint8_t> buffer(256);
  DWORD needed = 0;
  const BOOL ok =
      GetTokenInformation(token.Get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &needed);
  wchar_t* text = nullptr;
  if (!ok || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  // The text must be copied before LocalFree, which releases the buffer that
  // ConvertSidToStringSidW allocated.
  std::wstring sid = text;
  LocalFree(text);
  return sid;
}

// Gives each test a key path of its own, made of the process id and the test's name, so that
// programs running side by side do not touch each other's keys. SetUp only composes the path; a
// test creates the keys it needs.
class DestroyRegKeyTest : public ::testing::Test {
protected:
  void SetUp() override {
    const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    FPath = L"Software\\BrisanTest" + std::to_wstring(GetCurrentProcessId()) + L"\\" +
            std::wstring(test.begin(), test.end());
  }
  void TearDown() override {
    // Results are ignored, since after a successful test the tree is already gone. The tree has to
    // go first because RegDeleteKeyW refuses a key that still has subkeys.
    RegDeleteTreeW(HKEY_CURRENT_USER, FPath.c_str());
    RegDeleteKeyW(HKEY_CURRENT_USER, FPath.substr(0, FPath.rfind(L'\\')).c_str());
  }

  // The test key's path below HKEY_CURRENT_USER, and with a root prefix.
  const std::wstring& Path() const { return FPath; }
  std::wstring Key() const { return L"HKCU\\" + FPath; }

  // The told key's path below HKEY_CURRENT_USER, whichever root prefix named it.
  std::wstring BelowCurrentUser(const std::wstring& key) const { return key.substr(key.find(FPath)); }

  // Snapshot of every key at the moment its values have been overwritten, in the order told.
  void Watch(TShredder& shredder) {
    // The callback runs inside DestroyRegKey while the key still exists, which is the one moment
    // when the overwritten values can be read back. It captures the fixture, so the shredder must
    // not be used after the test ends.
    shredder.SetOnRegKeyOverwritten(
        [this](TShredder*, const std::wstring& key) { FSeen.emplace_back(key, ReadKey(BelowCurrentUser(key))); });
  }

  // Grows with each key told and is not emptied by Watch; a test that destroys several trees must
  // clear it in between.
  std::vector<std::pair<std::wstring, TKeySnapshot>> FSeen;

private:
  std::wstring FPath;
};

TEST_F(DestroyRegKeyTest, OverwritesEachValueByItsTypeAndFlushesBeforeTheKeyGoes) {
  struct TCase {
    const wchar_t* Name;
    TStoredValue Before;
    TStoredValue After;
  };
  // These 26 bytes are expected to become 11 blanks, the text's null and the list's null, again 13
  // characters. A plain REG_SZ grows instead: 6 bytes become 5 blanks and a null, 12 bytes.
  const std::vector<uint8_t> multi = MultiString({L"secret", L"list"});
  const std::vector<TCase> cases = {
      // A two-character text is stored in 6 bytes and becomes 5 blanks; the empty text (2 bytes) one.
      {L"two", {REG_SZ, Utf16Bytes(L"ab")}, {REG_SZ, Utf16Bytes(L"     ")}},
      {L"empty", {REG_SZ, Utf16Bytes(L"")}, {REG_SZ, Utf16Bytes(L" ")}},
      {L"", {REG_SZ, Utf16Bytes(L"default")}, {REG_SZ, Utf16Bytes(std::wstring(15, L' '))}},
      // A string of 0 bytes has no text of "size less one" blanks: it gets the empty text.
      {L"nothing", {REG_SZ, {}}, {REG_SZ, Utf16Bytes(L"")}},
      {L"expand", {REG_EXPAND_SZ, Utf16Bytes(L"%x%")}, {REG_EXPAND_SZ, Utf16Bytes(std::wstring(7, L' '))}},
      {L"number", {REG_DWORD, Bytes(0xDEADBEEF, 4)}, {REG_DWORD, Bytes(0, 4)}},
      {L"binary", {REG_BINARY, {1, 2, 3, 4, 5}}, {REG_BINARY, std::vector<uint8_t>(5, 0xFF)}},
      {L"no bytes", {REG_BINARY, {}}, {REG_BINARY, {}}},
      // A list of texts becomes one text of blanks, as long; numbers and every other type zeros.
      {L"multi", {REG_MULTI_SZ, multi}, {REG_MULTI_SZ, MultiString({std::wstring(11, L' ')})}},
      {L"qword", {REG_QWORD, Bytes(0x0123456789ABCDEFull, 8)}, {REG_QWORD, Bytes(0, 8)}},
      {L"none", {REG_NONE, {9, 9, 9}}, {REG_NONE, {0, 0, 0}}},
      {L"big-endian", {REG_DWORD_BIG_ENDIAN, {1, 2, 3, 4}}, {REG_DWORD_BIG_ENDIAN, Bytes(0, 4)}},
      {L"unknown", {0x1234, {5, 6}}, {0x1234, {0, 0}}},
  };
  TKeySnapshot before;
  TKeySnapshot expected;
  for (const TCase& c : cases) {
    before[c.Name] = c.Before;
    expected[c.Name] = c.After;
  }
  CreateKey(Path(), before);
  // Confirms that the registry took even the unknown type and the empty data as given, so that any
  // later difference comes from the shredder.
  ASSERT_EQ(ReadKey(Path()), before);

  TShredder shredder;
  Watch(shredder);
  shredder.DestroyRegKey(Key());

  ASSERT_EQ(FSeen.size(), 1u);
  EXPECT_EQ(FSeen[0].first, Key());
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Stops with a clear failure if a value is missing, where at() in the next line would throw
    // instead.
    ASSERT_EQ(FSeen[0].second.count(c.Name), 1u);
    EXPECT_EQ(FSeen[0].second.at(c.Name), expected.at(c.Name));
  }
  // Together with the loop above this proves the sets of names equal: nothing was dropped and no
  // extra value was added.
  EXPECT_EQ(FSeen[0].second.size(), cases.size());
  EXPECT_FALSE(KeyExists(Path()));
  EXPECT_EQ(shredder.FailureReason(), L"");
}

TEST_F(DestroyRegKeyTest, TreatsEveryLevelBeforeDeletingItDeepestFirst) {
  // "secret" is stored in 7 characters, 14 bytes, hence the 13 blanks expected in its place.
  const TKeySnapshot secret = {{L"v", {REG_SZ, Utf16Bytes(L"secret")}}};
  const TKeySnapshot blanks = {{L"v", {REG_SZ, Utf16Bytes(std::wstring(13, L' '))}}};
  // Each level is created by its own call because parents that are made implicitly would have no
  // values to check.
  for (const wchar_t* sub : {L"", L"\\A", L"\\A\\A1", L"\\A\\A2", L"\\B"}) CreateKey(Path() + sub, secret);

  TShredder shredder;
  std::vector<std::wstring> existingWhenTold;
  shredder.SetOnRegKeyOverwritten([&](TShredder*, const std::wstring& key) {
    FSeen.emplace_back(key, ReadKey(BelowCurrentUser(key)));
    std::wstring state;
    // One digit per subkey in the order A, A1, A2, B. "1011" while A2 is told means that A1 is
    // gone but A still stands; "0001" while B is told means that the whole tree of A is gone.
    for (const wchar_t* sub : {L"\\A", L"\\A\\A1", L"\\A\\A2", L"\\B"})
      state += KeyExists(Path() + sub) ? L"1" : L"0";
    existingWhenTold.push_back(state);
  });
  // A trailing backslash names the same key.
  shredder.DestroyRegKey(Key() + L"\\");

  // A key is told before its subkeys and siblings follow by name, although deletion runs from the
  // deepest key up. The names carry no trailing backslash, even though the call was given one.
  const std::vector<std::wstring> order = {Key(), Key() + L"\\A", Key() + L"\\A\\A1", Key() + L"\\A\\A2",
                                           Key() + L"\\B"};
  ASSERT_EQ(FSeen.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    EXPECT_EQ(FSeen[i].first, order[i]);
    EXPECT_EQ(FSeen[i].second, blanks) << "values of " << FSeen[i].first.c_str() << " not overwritten";
  }
  // A subkey is gone as soon as its own tree is done: A1 before A2 is told, A before B is.
  EXPECT_EQ(existingWhenTold, (std::vector<std::wstring>{L"1111", L"1111", L"1111", L"1011", L"0001"}));
  EXPECT_FALSE(KeyExists(Path()));
}

TEST_F(DestroyRegKeyTest, EveryRootPrefixOfCurrentUserReachesTheSameKey) {
  const std::wstring sid = CurrentUserSid();
  ASSERT_FALSE(sid.empty());
  for (const std::wstring& key : {L"HKCU\\" + Path(), L"HKU \\" + sid + L"\\" + Path(), L"HKU\\" + sid + L"\\" + Path()}) {
    SCOPED_TRACE(key);
    // The round before deleted the key, so it has to be made again for each prefix.
    CreateKey(Path(), {{L"v", {REG_BINARY, {7, 7}}}});
    TShredder shredder;
    // The list belongs to the fixture, not to the shredder; without this the second round would
    // find two entries.
    FSeen.clear();
    Watch(shredder);
    shredder.DestroyRegKey(key);
    ASSERT_EQ(FSeen.size(), 1u);
    EXPECT_EQ(FSeen[0].second.at(L"v").Data, (std::vector<uint8_t>{0xFF, 0xFF}));
    EXPECT_FALSE(KeyExists(Path()));
  }
}

TEST_F(DestroyRegKeyTest, RefusesKeysWithoutRootOrPath) {
  const TKeySnapshot values = {{L"v", {REG_SZ, Utf16Bytes(L"keep")}}};
  // The values sit one level down, so this also notices a call that deletes the tree without
  // overwriting the top key's own values.
  CreateKey(Path() + L"\\Sub", values);
  // Each would otherwise reach the test key (through the default root) or a whole root.
  const std::vector<std::wstring> refused = {
      L"hkcu\\" + Path(), L"Hkcu\\" + Path(), Path(), L"\\" + Path(), L"HKCU" + Path(), L"HKEY_CURRENT_USER\\" + Path(),
      L"HKCU\\",          L"HKCU\\\\",        L"HKU\\", L"HKU \\"};
  TShredder shredder;
  Watch(shredder);
  for (const std::wstring& key : refused) {
    SCOPED_TRACE(key);
    // One shredder serves all rounds, so the reason has to be replaced by each call: the check
    // below wants the current key at its start.
    shredder.DestroyRegKey(key);
    EXPECT_EQ(ReadKey(Path() + L"\\Sub"), values);
    // The reason names the key as it was given.
    EXPECT_TRUE(shredder.FailureReason().starts_with(key + L" ")) << shredder.FailureReason().c_str();
  }
  EXPECT_TRUE(FSeen.empty());
}

TEST_F(DestroyRegKeyTest, AMissingKeyIsNoErrorButIsReported) {
  TShredder shredder;
  Watch(shredder);
  EXPECT_NO_THROW(shredder.DestroyRegKey(Key() + L"\\Missing"));
  EXPECT_TRUE(FSeen.empty());
  // Only the start is compared; the text after the colon is left open.
  EXPECT_TRUE(shredder.FailureReason().starts_with(L"Cannot open the registry key " + Key() + L"\\Missing: "))
      << shredder.FailureReason().c_str();
}

TEST_F(DestroyRegKeyTest, AnErrorLeavesAtOnceAndKeepsWhatIsLeft) {
  const TKeySnapshot secret = {{L"v", {REG_SZ, Utf16Bytes(L"secret")}}};
  for (const wchar_t* sub : {L"", L"\\A", L"\\B"}) CreateKey(Path() + sub, secret);
  TShredder shredder;
  // Throwing from the callback stands in for a failed write in the middle of the tree. By then the
  // top key has been overwritten and told, and B has not been reached.
  shredder.SetOnRegKeyOverwritten([&](TShredder*, const std::wstring& key) {
    if (key.ends_with(L"\\A")) throw Exception(L"Failed to set data for 'v'");
  });
  try {
    shredder.DestroyRegKey(Key());
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), L"Failed to set data for 'v'");
  }
  // Neither the failing key nor its parent is deleted, and the rest of the tree is not reached.
  EXPECT_TRUE(KeyExists(Path()));
  // A was already overwritten when the exception came, so only its existence is checked, while B
  // must still have its old text.
  EXPECT_TRUE(KeyExists(Path() + L"\\A"));
  EXPECT_EQ(ReadKey(Path() + L"\\B"), secret);
}

// A key that is a link to another key (as the registry keeps them: a REG_LINK value of the target's
// name in the registry's own namespace).
void CreateLink(const std::wstring& path, const std::wstring& target) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK, KEY_ALL_ACCESS, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  // REG_LINK data is stored without a closing null, so the size counts the target's characters
  // alone.
  EXPECT_EQ(RegSetValueExW(key, L"SymbolicLinkValue", 0, REG_LINK, reinterpret_cast<const BYTE*>(target.data()),
                           static_cast<DWORD>(target.size() * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

TEST_F(DestroyRegKeyTest, RemovesLinksAsLinksAndNeverReachesWhatTheyLeadTo) {
  const std::wstring user = L"\\REGISTRY\\USER\\" + CurrentUserSid() + L"\\";
  // The name only extends the test key's name, so the victim is a sibling outside the tree to be
  // destroyed. TearDown does not cover it, which is why the test deletes it at its end.
  const std::wstring victim = Path() + L"Victim";
  const TKeySnapshot secret = {{L"v", {REG_SZ, Utf16Bytes(L"secret")}}};
  CreateKey(victim, secret);
  CreateKey(victim + L"\\Sub", secret);
  CreateKey(Path(), secret);
  CreateKey(Path() + L"\\Real", secret);
  CreateLink(Path() + L"\\ToVictim", user + victim);
  // Leads back to the top of the tree being destroyed: a walk that followed links would come round
  // to its own start.
  CreateLink(Path() + L"\\Real\\Loop", user + Path());
  CreateLink(Path() + L"\\ToRoot", L"\\REGISTRY\\USER\\" + CurrentUserSid());

  TShredder shredder;
  Watch(shredder);
  shredder.DestroyRegKey(Key());
  EXPECT_EQ(shredder.FailureReason(), L"");
  EXPECT_FALSE(KeyExists(Path()));
  EXPECT_EQ(ReadKey(victim), secret);
  EXPECT_EQ(ReadKey(victim + L"\\Sub"), secret);
  EXPECT_TRUE(KeyExists(L"Software"));
  const TRegistryCounts& counts = shredder.Outcome().Registry;
  // The two keys are the test key and Real, each with one value "v". The three links count apart,
  // their SymbolicLinkValue is not counted as a value, and the callback is not told of them.
  EXPECT_EQ(counts.Keys, 2);
  EXPECT_EQ(counts.Values, 2);
  EXPECT_EQ(counts.Links, 3);
  ASSERT_EQ(FSeen.size(), 2u);
  RegDeleteTreeW(HKEY_CURRENT_USER, victim.c_str());
}

TEST(Registry, ARefusedWriteRaisesTheValueName) {
  const std::wstring path = L"Software\\BrisanTest" + std::to_wstring(GetCurrentProcessId()) + L"ReadOnly";
  CreateKey(path, {{L"v", {REG_DWORD, Bytes(1, 4)}}});
  {
    // Opened for reading only, so each write below is refused by the registry itself. The block
    // closes this object before the key is read back and deleted.
    TRegistry registry(KEY_READ);
    ASSERT_TRUE(registry.OpenKey(path));
    // All four kinds of write have to raise the same message with the value's name in it; a write
    // that returns normally is recorded as a failure and the loop goes on.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { registry.WriteString(L"v", L"x"); }, [&] { registry.WriteExpandString(L"v", L"x"); },
             [&] { registry.WriteInteger(L"v", 0); }, [&] { registry.WriteBinaryData(L"v", {0}); }}) {
      try {
        write();
        ADD_FAILURE() << "a read-only key took a write";
      } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), L"Failed to set data for 'v'");
      }
    }
  }
  EXPECT_EQ(ReadKey(path).at(L"v").Data, Bytes(1, 4));
  RegDeleteTreeW(HKEY_CURRENT_USER, path.c_str());
}

}  // namespace

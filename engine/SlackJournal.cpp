#include "engine/SlackJournal.h"

#include <cstring>

#include "base/VelGeneral.h"
#include "base/Veli18n.h"
#include "engine/Removal.h"
#include "engine/RunFolder.h"
#include "util/ItemPath.h"

namespace ShredderSupport {

namespace {

const TRunFolderKind SlackFolders{L"~STUslack",
                                  L"%1 has the name of a slack run's folder but not its owner mark; it was left alone"};
// What an entry starts with; a check of all the bytes before it ends it, so that an entry that was
// only partly written when the run stopped is no entry.
constexpr char EntryLead[8] = {'B', 'r', 'S', 'l', 'a', 'c', 'k', '2'};
// The longest path the system takes, and so the longest entry there is.
constexpr size_t LongestPath = 32767;

uint64_t CheckOf(const std::string& bytes) {
  uint64_t check = 14695981039346656037ull;  // FNV-1a
  for (const unsigned char c : bytes) check = (check ^ c) * 1099511628211ull;
  return check;
}

template <typename T>
void Put(std::string& bytes, const T& value) {
  bytes.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T>
bool Take(const std::string& bytes, size_t& at, T& value) {
  if (bytes.size() - at < sizeof value) return false;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  at += sizeof value;
  return true;
}

std::string EntryBytes(const TSlackEntry& entry) {
  std::string bytes(EntryLead, sizeof EntryLead);
  Put(bytes, entry.Identity.VolumeSerial);
  Put(bytes, entry.Identity.Index);
  Put(bytes, entry.Length);
  Put(bytes, entry.SlackEnd);
  for (const LARGE_INTEGER time : {entry.Basic.CreationTime, entry.Basic.LastAccessTime, entry.Basic.LastWriteTime})
    Put(bytes, time.QuadPart);
  Put(bytes, entry.Basic.FileAttributes);
  Put(bytes, entry.TailCheck);
  Put(bytes, static_cast<uint32_t>(entry.Path.size()));
  bytes.append(reinterpret_cast<const char*>(entry.Path.data()), entry.Path.size() * sizeof(wchar_t));
  Put(bytes, CheckOf(bytes));
  return bytes;
}

// The entry that the bytes hold; Identity.Known is false when they hold none (nothing, or an entry
// that was not written to its end).
TSlackEntry EntryFrom(const std::string& bytes) {
  TSlackEntry entry;
  if (bytes.size() < sizeof EntryLead + sizeof(uint64_t) || std::memcmp(bytes.data(), EntryLead, sizeof EntryLead) != 0)
    return entry;
  const std::string body = bytes.substr(0, bytes.size() - sizeof(uint64_t));
  size_t at = sizeof EntryLead;
  uint32_t pathLength = 0;
  uint64_t check = 0;
  const bool read = Take(body, at, entry.Identity.VolumeSerial) && Take(body, at, entry.Identity.Index) &&
                    Take(body, at, entry.Length) && Take(body, at, entry.SlackEnd) &&
                    Take(body, at, entry.Basic.CreationTime.QuadPart) &&
                    Take(body, at, entry.Basic.LastAccessTime.QuadPart) &&
                    Take(body, at, entry.Basic.LastWriteTime.QuadPart) && Take(body, at, entry.Basic.FileAttributes) &&
                    Take(body, at, entry.TailCheck) && Take(body, at, pathLength) && pathLength <= LongestPath &&
                    body.size() - at == pathLength * sizeof(wchar_t);
  size_t end = body.size();
  if (!read || !Take(bytes, end, check) || check != CheckOf(body)) return entry;
  entry.Path.assign(reinterpret_cast<const wchar_t*>(body.data() + at), pathLength);
  entry.Identity.Known = true;
  return entry;
}

// The entry in the journal of a crashed run's folder; Identity.Known is false when there is none.
TSlackEntry EntryIn(const std::wstring& folder) {
  const std::wstring path = folder + L"\\" + SlackJournalName;
  const TFileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                     FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return {};
  const TRemoval facts = CheckEntry(file.Get(), path, {});
  constexpr int64_t Longest = 128 + LongestPath * sizeof(wchar_t);
  if (facts.Outcome != TRemovalOutcome::Removed || facts.Link || facts.Directory || facts.Size > Longest) return {};
  std::string bytes(static_cast<size_t>(facts.Size), '\0');
  DWORD read = 0;
  if (!ReadFile(file.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr) || read != bytes.size())
    return {};
  return EntryFrom(bytes);
}

// Opens the file at the path itself, never what a link leads to, with the given rights.
TFileHandle OpenFileItself(const std::wstring& path, DWORD access) {
  return TFileHandle(CreateFileW(path.c_str(), access, ShareEverything, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

enum class TPutBack { Done, NotTheFile, Changed, Failed };

// Whether the open entry at the path is the journal's file as the run left it: the same file, not a
// link, of its length before the run or of the end of its last cluster (where the passes leave it),
// with the same last data. A file of the same index may be a new one, and one written since may have
// a length within the old cluster: it is somebody's, to keep as it is now.
TPutBack StillTheRunsFile(HANDLE file, const TSlackEntry& entry) {
  const TRemoval facts = CheckEntry(file, entry.Path, {.OtherNames = true});
  const TSlackEntry now = SlackEntryOf(file, entry.Path, 1);
  if (facts.Outcome != TRemovalOutcome::Removed || facts.Link || facts.Directory ||
      !now.Identity.SameFileOnItsDrive(entry.Identity))
    return TPutBack::NotTheFile;
  uint64_t check = 0;
  const bool asLeft = (now.Length == entry.Length || now.Length == entry.SlackEnd) &&
                      TailCheckOf(file, entry.Length, check) && check == entry.TailCheck;
  return asLeft ? TPutBack::Done : TPutBack::Changed;
}

// Cuts the entry's file back to its length and gives it back its attributes and times.
TPutBack PutBack(const TSlackEntry& entry) {
  const TFileHandle file = OpenFileItself(entry.Path, GENERIC_READ | FILE_WRITE_ATTRIBUTES);
  if (!file) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? TPutBack::NotTheFile : TPutBack::Failed;
  }
  if (const TPutBack state = StillTheRunsFile(file.Get(), entry); state != TPutBack::Done) return state;
  FILE_BASIC_INFO writable{};  // times of 0 stay as they are
  writable.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  if (!SetFileInformationByHandle(file.Get(), FileBasicInfo, &writable, sizeof writable)) return TPutBack::Failed;
  const TFileHandle data = OpenFileItself(entry.Path, GENERIC_READ | GENERIC_WRITE);
  FILE_END_OF_FILE_INFO length{};
  length.EndOfFile.QuadPart = entry.Length;
  // Asked again through the handle that cuts: the file may have been replaced in between.
  const bool cut = data && StillTheRunsFile(data.Get(), entry) == TPutBack::Done &&
                   SetFileInformationByHandle(data.Get(), FileEndOfFileInfo, &length, sizeof length);
  FILE_BASIC_INFO was = entry.Basic;
  was.ChangeTime.QuadPart = 0;
  const bool restored = SetFileInformationByHandle(file.Get(), FileBasicInfo, &was, sizeof was);
  return cut && restored ? TPutBack::Done : TPutBack::Failed;
}

}  // namespace

bool TailCheckOf(HANDLE file, int64_t length, uint64_t& check) {
  const int64_t from = length > TailBytes ? length - TailBytes : 0;
  std::string tail(static_cast<size_t>(length - from), '\0');
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(from);
  at.OffsetHigh = static_cast<DWORD>(from >> 32);
  DWORD read = 0;
  if (!tail.empty() && (!ReadFile(file, tail.data(), static_cast<DWORD>(tail.size()), &read, &at) || read != tail.size()))
    return false;
  check = CheckOf(tail);
  return true;
}

TSlackEntry SlackEntryOf(HANDLE file, const std::wstring& path, uint32_t clusterSize) {
  TSlackEntry entry;
  entry.Path = path;
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(file, FileBasicInfo, &entry.Basic, sizeof entry.Basic) ||
      !GetFileInformationByHandleEx(file, FileStandardInfo, &standard, sizeof standard))
    return entry;
  entry.Identity = FileIdentityOf(file);
  entry.Length = standard.EndOfFile.QuadPart;
  const int64_t cluster = clusterSize ? clusterSize : 1;
  entry.SlackEnd = (entry.Length + cluster - 1) / cluster * cluster;
  return entry;
}

bool TSlackJournal::Make() {
  FFolder = CreateRunFolder(FRoot, SlackFolders);
  if (FFolder.empty()) return false;
  FLock = TakeRunLock(FFolder);
  if (FLock)
    FFile = TFileHandle(CreateFileW((FFolder + L"\\" + SlackJournalName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (FFile) return true;
  const DWORD error = GetLastError();
  FLock.Reset();
  RemoveRunTree(FFolder);
  FFolder.clear();
  SetLastError(error);
  return false;
}

TSlackJournal::~TSlackJournal() {
  if (!FFile) return;
  FFile.Reset();
  FLock.Reset();
  if (RemovedRunEntry(FFolder + L"\\" + SlackJournalName)) RemoveRunFolder(FFolder);
}

bool TSlackJournal::Record(const TSlackEntry& entry) {
  if (!FFile && !Make()) return false;
  const std::string bytes = EntryBytes(entry);
  LARGE_INTEGER start{};
  DWORD written = 0;
  return SetFilePointerEx(FFile.Get(), start, nullptr, FILE_BEGIN) && SetEndOfFile(FFile.Get()) &&
         WriteFile(FFile.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size() && FlushFileBuffers(FFile.Get());
}

void TSlackJournal::Clear() {
  if (!FFile) return;
  LARGE_INTEGER start{};
  SetFilePointerEx(FFile.Get(), start, nullptr, FILE_BEGIN);
  SetEndOfFile(FFile.Get());
}

std::vector<std::wstring> FinishCrashedSlackRuns(const std::wstring& root) {
  std::vector<std::wstring> warnings;
  std::vector<std::wstring> unmarked = RemoveLeftoverRunFolders(root, SlackFolders, [&](const std::wstring& folder) {
    const TSlackEntry entry = EntryIn(folder);
    if (!entry.Identity.Known) return true;
    switch (PutBack(entry)) {
      case TPutBack::Done:
      case TPutBack::NotTheFile: return true;
      case TPutBack::Changed:
        // Nothing to put back ever: the journal goes, the file stays as it is.
        warnings.push_back(VelFillPlaceholders(
            VelTranslateText(L"%1 was changed after a slack run stopped while working on it; it was left as it is"),
            {ItemDisplayForm(entry.Path)}));
        return true;
      case TPutBack::Failed: break;
    }
    warnings.push_back(VelFillPlaceholders(
        VelTranslateText(L"%1 could not be given back its length, attributes and times after a slack run stopped"),
        {ItemDisplayForm(entry.Path)}));
    return false;
  });
  warnings.insert(warnings.end(), unmarked.begin(), unmarked.end());
  return warnings;
}

}  // namespace ShredderSupport

#include "engine/Removal.h"

#include <windows.h>

#include <ntsecapi.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "engine/EngineSupport.h"

namespace ShredderSupport {

const wchar_t OwnerMarkName[] = L"~STUowner";

namespace {

// What an owner mark starts with; the run id, the volume serial number and the file index follow.
constexpr char OwnerMarkLead[] = "Brisan owner mark: run ";
// A mark is a line of text at the start of its file: no more than this is read of it.
constexpr DWORD LongestOwnerMark = 256;

// Opens the entry itself: a reparse point is opened as what it is, not as what it leads to.
TFileHandle OpenItself(const std::wstring& path, DWORD access, DWORD share) {
  return TFileHandle(CreateFileW(path.c_str(), access, share, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

// Takes a read-only attribute off the open entry, which would make the system refuse its removal.
void ClearReadOnly(HANDLE entry) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) ||
      !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY))
    return;
  basic.FileAttributes &= ~FILE_ATTRIBUTE_READONLY;
  if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
  SetFileInformationByHandle(entry, FileBasicInfo, &basic, sizeof basic);
}

// The mark's text after the run id: the folder's identity.
std::string IdentityText(const TFileIdentity& identity) {
  char text[64];
  std::snprintf(text, sizeof text, " volume %08lX index %016llX\r\n", static_cast<unsigned long>(identity.VolumeSerial),
                static_cast<unsigned long long>(identity.Index));
  return text;
}

// The identity of the folder at the path when it is a plain folder; Known is false otherwise.
TFileIdentity PlainFolderIdentity(const std::wstring& folder) {
  const TFileHandle handle = OpenItself(folder, FILE_READ_ATTRIBUTES, ShareEverything);
  if (!handle) return {};
  const TRemoval facts = CheckEntry(handle.Get(), folder, {});
  if (facts.Outcome != TRemovalOutcome::Removed || facts.Link || !facts.Directory) return {};
  return FileIdentityOf(handle.Get());
}

// The start of the mark file in the folder, when it is a plain file of one name. A run that died while
// it overwrote the slack of its mark's cluster left the file longer, with the mark still at its start.
std::string MarkTextIn(const std::wstring& folder) {
  const std::wstring path = folder + L"\\" + OwnerMarkName;
  const TFileHandle mark = OpenItself(path, GENERIC_READ, FILE_SHARE_READ);
  if (!mark) return {};
  const TRemoval facts = CheckEntry(mark.Get(), path, {});
  if (facts.Outcome != TRemovalOutcome::Removed || facts.Link || facts.Directory) return {};
  std::string text(static_cast<size_t>(std::min<int64_t>(facts.Size, LongestOwnerMark)), '\0');
  DWORD read = 0;
  if (!ReadFile(mark.Get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) || read != text.size()) return {};
  return text;
}

}  // namespace

TFileHandle OpenEntry(const std::wstring& path, DWORD access, DWORD share) {
  return OpenItself(path, DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | access, share);
}

TRemoval CheckEntry(HANDLE entry, const std::wstring& path, const TRemovalRules& rules) {
  TRemoval facts;
  FILE_ATTRIBUTE_TAG_INFO tag{};
  FILE_STANDARD_INFO standard{};
  if (!GetFileInformationByHandleEx(entry, FileAttributeTagInfo, &tag, sizeof tag) ||
      !GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard)) {
    facts.Error = GetLastError();
    return facts;
  }
  facts.Directory = tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY;
  facts.Link = tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT;
  if (facts.Link) {
    // Opened as itself: removing it takes its own name only. Nothing the engine makes is a link.
    facts.Outcome = rules.EmptyFileOnly ? TRemovalOutcome::NotOwned : TRemovalOutcome::Removed;
    return facts;
  }
  if (OpensUnderAnotherName(entry, path)) {
    facts.Outcome = TRemovalOutcome::CannotTell;
    return facts;
  }
  facts.Size = standard.EndOfFile.QuadPart;
  if (!facts.Directory) facts.Names = standard.NumberOfLinks;
  if (facts.Names > 1 && !rules.OtherNames)
    facts.Outcome = TRemovalOutcome::OtherNames;
  else if (rules.EmptyFileOnly && (facts.Directory || facts.Size != 0))
    facts.Outcome = TRemovalOutcome::NotOwned;
  else
    facts.Outcome = TRemovalOutcome::Removed;
  return facts;
}

bool MarkForDeletion(HANDLE entry) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(entry, FileDispositionInfo, &disposition, sizeof disposition);
}

TRemoval RemoveCheckedEntry(HANDLE entry, TRemoval checked, const TRemovalRules& rules, const TMarkForDeletion& mark) {
  if (checked.Outcome != TRemovalOutcome::Removed) return checked;
  if (rules.ClearReadOnly) ClearReadOnly(entry);
  if (!mark(entry)) {
    checked.Outcome = TRemovalOutcome::Failed;
    checked.Error = GetLastError();
  }
  return checked;
}

TRemoval RemoveEntry(const std::wstring& path, const TRemovalRules& rules, const TMarkForDeletion& mark) {
  // The right to empty it only where that is asked for and granted (a read-only file is not).
  TFileHandle entry;
  if (rules.EmptyFirst) entry = OpenEntry(path, FILE_WRITE_DATA, ShareEverything);
  const bool writable = static_cast<bool>(entry);
  if (!entry) entry = OpenEntry(path, 0, ShareEverything);
  if (!entry) {
    TRemoval failed;
    failed.Error = GetLastError();
    return failed;
  }
  const TRemoval checked = CheckEntry(entry.Get(), path, rules);
  if (writable && checked.Outcome == TRemovalOutcome::Removed && !checked.Link && !checked.Directory &&
      checked.Names == 1 && checked.Size > 0) {
    const LARGE_INTEGER start{};
    SetFilePointerEx(entry.Get(), start, nullptr, FILE_BEGIN);
    SetEndOfFile(entry.Get());
  }
  return RemoveCheckedEntry(entry.Get(), checked, rules, mark);
}

bool EntryGone(const std::wstring& path) {
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return false;
  const DWORD error = GetLastError();
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool RemovedForGood(const std::wstring& path, const TRemovalRules& rules) {
  return RemoveEntry(path, rules).Outcome == TRemovalOutcome::Removed && EntryGone(path);
}

bool IsPlainFolder(const std::wstring& path) { return PlainFolderIdentity(path).Known; }

bool WriteOwnerMark(const std::wstring& folder) {
  const TFileIdentity identity = PlainFolderIdentity(folder);
  unsigned long long run = 0;
  if (!identity.Known || !RtlGenRandom(&run, sizeof run)) return false;
  char runText[24];
  std::snprintf(runText, sizeof runText, "%016llX", run);
  const std::string text = OwnerMarkLead + std::string(runText) + IdentityText(identity);
  const TFileHandle mark(CreateFileW((folder + L"\\" + OwnerMarkName).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return mark && WriteFile(mark.Get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
         written == text.size() && FlushFileBuffers(mark.Get());
}

bool HasOwnerMark(const std::wstring& folder) {
  const TFileIdentity identity = PlainFolderIdentity(folder);
  if (!identity.Known) return false;
  const std::string text = MarkTextIn(folder);
  const std::string lead = OwnerMarkLead;
  constexpr size_t RunDigits = 16;
  if (!text.starts_with(lead) || text.size() < lead.size() + RunDigits) return false;
  for (size_t i = lead.size(); i < lead.size() + RunDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
  // A mark copied from another folder names that folder.
  const std::string rest = text.substr(lead.size() + RunDigits);
  unsigned long serial = 0;
  unsigned long long index = 0;
  if (std::sscanf(rest.c_str(), " volume %8lX index %16llX", &serial, &index) != 2) return false;
  const TFileIdentity marked{.Known = true, .VolumeSerial = static_cast<DWORD>(serial), .Index = index};
  // Whatever follows the line is slack that a run appended for a moment.
  return rest.starts_with(IdentityText(marked)) && marked.SameFileOnItsDrive(identity);
}

}  // namespace ShredderSupport

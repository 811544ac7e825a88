#include "run/RunRecord.h"

#include <windows.h>

#include <nlohmann/json.hpp>

#include <cstdio>

#include "brisan_version.h"

#include "base/Text.h"
#include "engine/EngineSupport.h"
#include "engine/ShredMethods.h"
#include "util/ItemPath.h"

namespace {

bool IsHighSurrogate(wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// The text with every surrogate that is not half of a pair replaced by U+FFFD; lone tells whether
// there was one.
std::wstring WithoutLoneSurrogates(const std::wstring& text, bool& lone) {
  std::wstring result = text;
  lone = false;
  for (size_t i = 0; i < result.size(); ++i) {
    if (IsHighSurrogate(result[i]) && i + 1 < result.size() && IsLowSurrogate(result[i + 1])) {
      ++i;
    } else if (IsHighSurrogate(result[i]) || IsLowSurrogate(result[i])) {
      result[i] = 0xFFFD;
      lone = true;
    }
  }
  return result;
}

std::string HexUnits(const std::wstring& text) {
  std::string hex;
  char unit[5];
  for (const wchar_t c : text) {
    std::snprintf(unit, sizeof unit, "%04X", static_cast<unsigned>(c));
    hex += unit;
  }
  return hex;
}

void PutText(nlohmann::ordered_json& object, const std::string& name, const std::wstring& text) {
  bool lone = false;
  object[name] = Utf8Of(WithoutLoneSurrogates(text, lone));
  if (lone) object[name + "_utf16"] = HexUnits(text);
}

}  // namespace

TRecordEntry ShredRecordEntry(const std::wstring& given, const TItemOutcome& outcome, const TShredder& shredder,
                              uint64_t start) {
  TRecordEntry entry;
  entry.Given = given;
  entry.Normalised = ItemLongForm(given);
  entry.Operation = L"shred";
  for (const TShredMethodName& name : ShredMethodNames())
    if (name.Method == shredder.IntMethod()) entry.Method = name.CliName;
  entry.Passes = shredder.PassCount();
  entry.Start = start;
  entry.End = UtcNow();
  entry.BytesWritten = outcome.Counts.BytesWritten;
  entry.Streams = outcome.Counts.Streams;
  entry.Verified = outcome.Verified();
  entry.ReadBack = outcome.ReadBackFrom();
  if (outcome.Result == srSuccess) entry.Result = L"shredded";
  else if (outcome.Result == srUserCancel) entry.Result = L"cancelled";
  // An item that is not there was not refused: there was nothing to shred.
  else if (outcome.Place == TItemPlace::Untouched && outcome.Reason != ShredderSupport::NoSuchItemText)
    entry.Result = L"refused";
  else entry.Result = L"failed";
  entry.Reason = outcome.Reason;
  entry.LeftAs = outcome.LeftAs;
  entry.Warnings = outcome.ItemWarnings;
  return entry;
}

std::string RecordLine(const TRecordEntry& entry) {
  nlohmann::ordered_json line;
  PutText(line, "path", entry.Given);
  PutText(line, "normalised", entry.Normalised);
  PutText(line, "operation", entry.Operation);
  PutText(line, "method", entry.Method);
  line["passes"] = entry.Passes;
  line["bytes_written"] = entry.BytesWritten;
  line["streams"] = entry.Streams;
  line["verified"] = entry.Verified;
  PutText(line, "read_back", entry.ReadBack);
  PutText(line, "result", entry.Result);
  PutText(line, "reason", entry.Reason);
  PutText(line, "left_as", entry.LeftAs);
  line["warnings"] = nlohmann::ordered_json::array();
  for (const TItemWarning& warning : entry.Warnings) {
    nlohmann::ordered_json item;
    PutText(item, "code", warning.Code);
    PutText(item, "text", warning.Text);
    line["warnings"].push_back(std::move(item));
  }
  line["start"] = IsoUtc(entry.Start);
  line["end"] = IsoUtc(entry.End);
  line["version"] = BRISAN_VERSION;
  return line.dump();
}

std::string IsoUtc(uint64_t fileTime) {
  FILETIME time{static_cast<DWORD>(fileTime), static_cast<DWORD>(fileTime >> 32)};
  SYSTEMTIME t{};
  if (!FileTimeToSystemTime(&time, &t)) return {};
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
                t.wMinute, t.wSecond, t.wMilliseconds);
  return text;
}

uint64_t UtcNow() {
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  return (uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime;
}

std::wstring TRecordFile::Create(const std::wstring& path) {
  FFile.Reset(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr));
  if (!FFile) return ShredderSupport::SystemErrorText(GetLastError());
  // A full drive lets the file be made but not written: a cluster's worth written at the end, flushed
  // and taken back again tells before anything is shredded.
  const std::string probe(4096, ' ');
  LARGE_INTEGER end{};
  DWORD written = 0;
  if (SetFilePointerEx(FFile.Get(), {}, &end, FILE_END) &&
      WriteFile(FFile.Get(), probe.data(), static_cast<DWORD>(probe.size()), &written, nullptr) &&
      written == probe.size() && FlushFileBuffers(FFile.Get()) && SetFilePointerEx(FFile.Get(), end, nullptr, FILE_BEGIN) &&
      SetEndOfFile(FFile.Get()))
    return {};
  const DWORD error = GetLastError();
  FFile.Reset();
  return ShredderSupport::SystemErrorText(error != ERROR_SUCCESS ? error : ERROR_DISK_FULL);
}

bool TRecordFile::Write(const TRecordEntry& entry) {
  const std::string line = RecordLine(entry) + "\n";
  DWORD written = 0;
  // One write per line: a run that is killed leaves whole lines behind.
  return WriteFile(FFile.Get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr) &&
         written == line.size() && FlushFileBuffers(FFile.Get());
}

// The record of a run: one JSON object per line for each item, written and flushed to the disk as the
// run goes, so that whatever ends the run leaves a complete line for every item that was done.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "run/ItemWarnings.h"
#include "run/ShredRun.h"
#include "base/Handles.h"

struct TRecordEntry {
  std::wstring Given;       // the path as given
  std::wstring Normalised;  // its \\?\ form
  std::wstring Operation;   // shred
  std::wstring Method;      // the method's command-line name
  int32_t Passes = 0;
  int64_t BytesWritten = 0;  // of the main streams and the named ones
  int64_t Streams = 0;       // named streams overwritten
  bool Verified = false;
  std::wstring ReadBack;  // drive or cache; empty when not verified
  std::wstring Result;  // shredded, failed, cancelled or refused
  std::wstring Reason;  // empty after a success
  std::wstring LeftAs;  // the name the item is still there under; empty when it is gone
  std::vector<TItemWarning> Warnings;
  uint64_t Start = 0, End = 0;  // UTC, in 100 ns since 1601 (a FILETIME)
};

// The entry of a listed item from what became of it, shredded with the shredder's method and passes
// from the start time until now.
TRecordEntry ShredRecordEntry(const std::wstring& given, const TItemOutcome& outcome, const TShredder& shredder,
                              uint64_t start);

// The entry's JSON object on one line, without the line end. Text is written as UTF-8; a lone surrogate
// (which UTF-8 cannot carry) becomes U+FFFD, and a field that held one gets a companion "<name>_utf16"
// with its exact UTF-16 code units as hexadecimal, four digits each.
std::string RecordLine(const TRecordEntry& entry);

// ISO 8601 in UTC with milliseconds: 2026-12-13T05:38:56.123Z.
std::string IsoUtc(uint64_t fileTime);

// The current time as a FILETIME in UTC.
uint64_t UtcNow();

class TRecordFile {
public:
  // Opens the file to add lines at its end (made where there is none: a record is a log, and the file
  // of that name may be somebody's) and makes sure that its drive takes a line; empty on success, else
  // why it cannot be written.
  std::wstring Create(const std::wstring& path);
  // Appends the entry's line and flushes it to the disk; false when that failed.
  bool Write(const TRecordEntry& entry);

private:
  TFileHandle FFile;
};

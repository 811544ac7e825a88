// What one operation of the shredder did, as one value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "util/ItemPath.h"

enum TShredResult : int8_t {
  srSuccess = 1,
  srError = -1,
  srUserCancel = -2,
};

// What the item overwrites of an operation did; a shredder also adds them up over its life.
struct TOverwriteCounts {
  int64_t BytesWritten = 0;       // by the passes
  int64_t OtherNamesEmptied = 0;  // other names (hard links) of shredded files, left empty
  int64_t Streams = 0;            // named streams of files and folders overwritten in full
  // Overwrites that went through all their passes and whose last pass was read back as written; of
  // those, the ones read through the system's cache (the drive, or the system, refused reads and writes
  // without it), which may not show what the drive holds.
  int64_t Verified = 0;
  int64_t VerifiedFromCache = 0;
  // Overwrites that went through all their passes but were not read back (Verify off, pass data from
  // the host, which is not kept, or no passes at all).
  int64_t Unverified = 0;

  TOverwriteCounts& operator+=(const TOverwriteCounts& other) {
    BytesWritten += other.BytesWritten;
    OtherNamesEmptied += other.OtherNamesEmptied;
    Streams += other.Streams;
    Verified += other.Verified;
    VerifiedFromCache += other.VerifiedFromCache;
    Unverified += other.Unverified;
    return *this;
  }
};

// What a registry key destruction did: keys and values overwritten, links removed as links (what
// they lead to is never reached).
struct TRegistryCounts {
  int64_t Keys = 0;
  int64_t Values = 0;
  int64_t Links = 0;

  TRegistryCounts& operator+=(const TRegistryCounts& other) {
    Keys += other.Keys;
    Values += other.Values;
    Links += other.Links;
    return *this;
  }
};

// Where the item of a file or folder operation is after it.
enum class TItemPlace : uint8_t {
  Untouched,  // never reached (refused, missing, not started): nothing was done to it
  OwnName,    // still there under its own name
  OtherName,  // still there under the name that the deletion step gave it
  Gone,
};

// What a name sweep did: how many folders it swept, and for each folder it could not sweep, why.
struct TNameSweepResult {
  int32_t Swept = 0;
  std::vector<std::wstring> Warnings;
  // The folders that a free-space run could not open to sweep their freed names.
  std::vector<std::wstring> Unreached;
};

// The outcome of a public operation, from its start to its end, with the operations it called.
struct TShredOutcome {
  // srSuccess when everything was done, srError when something failed (also while it runs, and when
  // it threw), srUserCancel when the user's cancel stopped it.
  TShredResult Result = srError;
  // Why it did not succeed, in words for the user; see TShredder::FailureReason.
  std::wstring Reason;
  // Where the item of a file or folder operation is, and the name it is still there under (empty when
  // it is gone or was not touched); see TShredder::LeftAs.
  TItemPlace Place = TItemPlace::Untouched;
  std::wstring LeftAs;
  // The files that an operation that goes on past them could not treat (a slack walk's), in order.
  std::vector<std::wstring> Failed;
  // The result of the operation's most recent item overwrite; 0 when it made none.
  TShredResult LastOverwrite = static_cast<TShredResult>(0);
  TOverwriteCounts Counts;
  // What was found but left alone, one text each; see TShredder::LeftAlone.
  std::vector<std::wstring> Warnings;
  TRegistryCounts Registry;
  // Bytes of free space that the file system held back from a free-space run (and from every other
  // program), which therefore could not be overwritten; 0 after a failure.
  int64_t Reserve = 0;
  // What the name sweep did (see TShredder::SweepNames).
  TNameSweepResult Sweep;

  // Takes in what a step of the operation did: its reason and where it left the item, its counts,
  // warnings and failed files added to these; the step's result.
  TShredResult Take(const TShredOutcome& step);

  // Notes that the item is still there under its own name, the path.
  void Stays(const std::wstring& path);
  void Stays(const TItemPath& item) {
    Place = TItemPlace::OwnName;
    LeftAs = item.Display;
  }

  // Records why the operation failed: the text (translated, "%1" the path), then the reason given, or
  // the system's text of the error code.
  void NoteFailure(const std::wstring& text, const std::wstring& path, const std::wstring& why = {});
  void NoteFailure(const std::wstring& text, const std::wstring& path, unsigned long error);
  // Runs a step of the operation: its result (it notes its own failures), srUserCancel for the user's
  // cancel, srError with the failure text ("%1" the path) and the exception's message for any other
  // exception, foreign ones included.
  TShredResult Guarded(const std::function<TShredResult()>& step, const std::wstring& failureText,
                       const std::wstring& path);

  // Whether the operation succeeded with every item overwrite read back as written (and there was one).
  bool Verified() const { return Result == srSuccess && Counts.Verified > 0 && Counts.Unverified == 0; }
  // Where that verification read from: "drive" (past the system's cache) or "cache" (one file or more
  // was read through it); empty when it was not verified.
  std::wstring ReadBackFrom() const {
    if (!Verified()) return {};
    return Counts.VerifiedFromCache > 0 ? L"cache" : L"drive";
  }
};

// The one seam between the shredding engine and whatever shows its progress: windows, a line on the
// console, or nothing. The engine tells a progress what it does and asks it whether the user wants
// to stop; the host decides what that looks like.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// What an operation's progress counts, and what kind of operation it is.
enum class TProgressKind {
  Item,       // one item's overwrite: bytes of all its passes, then of its read-back
  FreeSpace,  // a drive's free space: bytes filled
  DriveSlack  // the slack of every file on a drive: files done
};

class IShredProgress {
public:
  virtual ~IShredProgress() = default;
  virtual void SetProgressTitle(const std::wstring& title) = 0;
  virtual void SetProgressBounds(int64_t min, int64_t max) = 0;
  // Also lets the display catch up with what it was told.
  virtual void SetProgressPosition(int64_t position) = 0;
  // True once the user asked to stop.
  virtual bool CancelAsked() const = 0;
};

struct TProgressDisplay {
  // Shows the progress of an operation, with its title, at 0 of max; empty shows nothing.
  std::function<std::unique_ptr<IShredProgress>(TProgressKind kind, const std::wstring& title, int64_t max)> Show;
  // Lets the host catch up (its windows' messages) during long steps; empty does nothing.
  std::function<void()> Pump;
  // Shows a list of files with a text above it and waits until the user has read it; empty shows
  // nothing.
  std::function<void(const std::wstring& text, const std::vector<std::wstring>& files)> ShowList;
  // Tells the user of an error that the operation's result alone does not show (a program that could
  // not be started); empty shows nothing.
  std::function<void(const std::wstring& text)> ShowError;
};

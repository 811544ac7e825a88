// A run's progress on the program's taskbar button, where the system offers ITaskbarList3; nothing
// elsewhere. The button shows no progress again once the object goes.
#pragma once

#include <windows.h>
#include <shobjidl.h>

#include <cstdint>

#include "base/ComPtr.h"

class TTaskbarProgress {
public:
  explicit TTaskbarProgress(HWND wnd);
  ~TTaskbarProgress();
  TTaskbarProgress(const TTaskbarProgress&) = delete;
  TTaskbarProgress& operator=(const TTaskbarProgress&) = delete;

  bool Available() const { return static_cast<bool>(FList); }
  void SetProgress(uint64_t done, uint64_t total);
  // The error state, red on the button, kept for the rest of the run.
  void SetError();

private:
  HWND FWnd;
  TComPtr<ITaskbarList3> FList;
  bool FError = false;
};

// "brisan /ADD ITEM...": Explorer's "Shred with Brisan" starts one process per chosen item, each with
// /ADD and its item. Such a process hands its items to the Brisan window that is open already (the
// window takes them as WM_COPYDATA), so that one window lists them all, and ends; where no window is
// open, it opens one itself.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "base/Handles.h"

// Takes /ADD (in any case) out of the arguments; true when it was there.
bool TakeAddSwitch(std::vector<std::wstring>& arguments);

// Held by a starting /ADD process from before it looks for a window until its own window can be
// found, so that of several processes started together one opens the window and the others find it.
// An empty lock (the process's start needs none) holds nothing.
class TStartLock {
public:
  explicit TStartLock(bool take);
  ~TStartLock() { Release(); }
  TStartLock(const TStartLock&) = delete;
  TStartLock& operator=(const TStartLock&) = delete;
  void Release();

private:
  TKernelHandle FMutex;
  bool FHeld = false;
};

// Marks a main window as the one that takes handed-over items, for as long as this lives.
class TItemReceiverMark {
public:
  explicit TItemReceiverMark(HWND window);
  ~TItemReceiverMark();
  TItemReceiverMark(const TItemReceiverMark&) = delete;
  TItemReceiverMark& operator=(const TItemReceiverMark&) = delete;

private:
  HWND FWindow;
};

// The marked windows of this desktop, the topmost first.
std::vector<HWND> ItemReceivers();

// Sends the arguments (items, each in its full form, since the window has its own current folder,
// and method switches) to the window and brings it to the front; true when the window took them.
bool HandOver(HWND receiver, const std::vector<std::wstring>& arguments);
// The arguments that a WM_COPYDATA message hands over; none when it is not such a message.
std::optional<std::vector<std::wstring>> HandedOverArguments(const COPYDATASTRUCT& data);
// The WM_COPYDATA message's kind (dwData) for handed-over arguments: 'BRIS'.
inline constexpr ULONG_PTR HandOverKind = 0x42524953;

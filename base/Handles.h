// One owner per handle: non-copyable, movable wrappers that release what they hold.
#pragma once

#include <windows.h>

#include <utility>

// Traits: the handle type, its empty value and how it is released.
template <typename Traits>
class TUniqueHandle {
  using T = typename Traits::Type;
  static T Invalid() { return Traits::Invalid(); }


public:
  TUniqueHandle() = default;
  // Takes ownership; a failed call's result equal to Invalid() gives an empty wrapper.
  explicit TUniqueHandle(T handle) : FHandle(handle) {}
  ~TUniqueHandle() { Reset(); }
  TUniqueHandle(const TUniqueHandle&) = delete;
  TUniqueHandle& operator=(const TUniqueHandle&) = delete;
  // The source is left empty, so its destructor closes nothing.
  TUniqueHandle(TUniqueHandle&& other) noexcept : FHandle(std::exchange(other.FHandle, Invalid())) {}
  TUniqueHandle& operator=(TUniqueHandle&& other) noexcept {
    // Without this check a self-move would close the handle and end up empty.
    if (this != &other) {
      Reset();
      FHandle = std::exchange(other.FHandle, Invalid());
    }
    return *this;
  }

  T Get() const { return FHandle; }
  // Compares with this trait's empty value only: a null in a TFileHandle counts as valid.
  bool Valid() const { return FHandle != Invalid(); }
  explicit operator bool() const { return Valid(); }
  // Gives the handle up without closing it; closing is now the caller's duty.
  T Release() { return std::exchange(FHandle, Invalid()); }
  // The new handle must not be the one already held, which would be closed and then kept.
  void Reset(T handle = Invalid()) {
    if (FHandle != Invalid()) Traits::Close(FHandle);
    FHandle = handle;
  }

private:
  T FHandle = Invalid();
};

struct TFileTraits {
  using Type = HANDLE;
  // CreateFileW reports failure with this value, not with null.
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct TKernelTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return nullptr; }
  static void Close(HANDLE h) { CloseHandle(h); }
};
struct TFindTraits {
  using Type = HANDLE;
  static HANDLE Invalid() { return INVALID_HANDLE_VALUE; }
  // Search handles are closed by FindClose, not CloseHandle.
  static void Close(HANDLE h) { FindClose(h); }
};
struct TGdiTraits {
  using Type = HGDIOBJ;
  static HGDIOBJ Invalid() { return nullptr; }
  // Deletion fails while the object is still selected into a device context.
  static void Close(HGDIOBJ h) { DeleteObject(h); }
};
struct TWindowTraits {
  using Type = HWND;
  static HWND Invalid() { return nullptr; }
  // DestroyWindow works only on the thread that created the window, so the wrapper must be reset
  // there.
  static void Close(HWND h) { DestroyWindow(h); }
};
struct TRegKeyTraits {
  using Type = HKEY;
  static HKEY Invalid() { return nullptr; }
  static void Close(HKEY h) { RegCloseKey(h); }
};
struct TMenuTraits {
  using Type = HMENU;
  static HMENU Invalid() { return nullptr; }
  // Submenus go too. A menu assigned to a window is destroyed with that window, so release it from
  // the wrapper first.
  static void Close(HMENU h) { DestroyMenu(h); }
};

// A file or device handle (INVALID_HANDLE_VALUE when empty).
using TFileHandle = TUniqueHandle<TFileTraits>;
// A handle whose empty value is null (process, thread, event).
using TKernelHandle = TUniqueHandle<TKernelTraits>;
using TFindHandle = TUniqueHandle<TFindTraits>;
using TGdiObject = TUniqueHandle<TGdiTraits>;
using TWindowHandle = TUniqueHandle<TWindowTraits>;
using TRegKey = TUniqueHandle<TRegKeyTraits>;
using TMenuHandle = TUniqueHandle<TMenuTraits>;

#include "app/SingleInstance.h"

#include "app/Unit1.h"
#include "base/VelGeneral.h"

namespace {

constexpr wchar_t ReceiverProperty[] = L"Brisan.ItemReceiver";
// Per session: the windows that /ADD looks for are on this session's desktop.
constexpr wchar_t StartLockName[] = L"Local\\Brisan.AddItems";
// How long a start waits for another one that is opening its window, and for a window to take the
// items; past that (a window hung in a long run that pumps no messages), it opens its own window.
constexpr DWORD StartLockWaitMs = 15000;
constexpr UINT HandOverWaitMs = 10000;

std::wstring FullForm(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return name;
  std::wstring full(size, L'\0');
  full.resize(GetFullPathNameW(name.c_str(), size, full.data(), nullptr));
  return full;
}

BOOL CALLBACK CollectItemReceiver(HWND window, LPARAM list) {
  if (GetPropW(window, ReceiverProperty)) reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  return TRUE;
}

}  // namespace

bool TakeAddSwitch(std::vector<std::wstring>& arguments) {
  const size_t before = arguments.size();
  std::erase_if(arguments, [](const std::wstring& argument) { return VelAsciiUpper(argument) == L"/ADD"; });
  return arguments.size() != before;
}

TStartLock::TStartLock(bool take) {
  if (!take) return;
  FMutex.Reset(CreateMutexW(nullptr, FALSE, StartLockName));
  // An abandoned lock (its holder died) is still this process's now.
  const DWORD waited = FMutex ? WaitForSingleObject(FMutex.Get(), StartLockWaitMs) : WAIT_FAILED;
  FHeld = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
}

void TStartLock::Release() {
  if (FHeld) ReleaseMutex(FMutex.Get());
  FHeld = false;
}

TItemReceiverMark::TItemReceiverMark(HWND window) : FWindow(window) {
  SetPropW(FWindow, ReceiverProperty, reinterpret_cast<HANDLE>(1));
}

TItemReceiverMark::~TItemReceiverMark() { RemovePropW(FWindow, ReceiverProperty); }

std::vector<HWND> ItemReceivers() {
  std::vector<HWND> found;
  EnumWindows(CollectItemReceiver, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool HandOver(HWND receiver, const std::vector<std::wstring>& arguments) {
  std::wstring payload;
  for (const std::wstring& argument : arguments)
    payload += (SwitchIndex(argument) >= 0 ? argument : FullForm(argument)) + L'\0';
  COPYDATASTRUCT data{HandOverKind, static_cast<DWORD>(payload.size() * sizeof(wchar_t)), payload.data()};
  DWORD_PTR taken = FALSE;
  if (!SendMessageTimeoutW(receiver, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG | SMTO_BLOCK,
                           HandOverWaitMs, &taken) ||
      taken != TRUE)
    return false;
  // This process was started by the user's action, so it may bring the window to the front.
  if (IsIconic(receiver)) ShowWindow(receiver, SW_RESTORE);
  SetForegroundWindow(receiver);
  return true;
}

std::optional<std::vector<std::wstring>> HandedOverArguments(const COPYDATASTRUCT& data) {
  if (data.dwData != HandOverKind || data.cbData % sizeof(wchar_t) != 0 || (data.cbData != 0 && !data.lpData))
    return std::nullopt;
  const std::wstring_view payload(static_cast<const wchar_t*>(data.lpData), data.cbData / sizeof(wchar_t));
  if (!payload.empty() && payload.back() != L'\0') return std::nullopt;
  std::vector<std::wstring> arguments;
  for (size_t start = 0; start < payload.size();) {
    const size_t end = payload.find(L'\0', start);
    arguments.emplace_back(payload.substr(start, end - start));
    start = end + 1;
  }
  return arguments;
}

#include "gui/Application.h"

#include <commctrl.h>
#include <ole2.h>

#include "base/Exception.h"
#include "base/SystemLibrary.h"
#include "gui/Forms.h"

namespace {

// Loads the common controls and registers their classes; false when they could not be. Loaded by
// their bare name, so that the version that the program's manifest asks for is the one loaded, and
// pinned: like an imported DLL they stay for the life of the process, as windows of their classes
// may outlive anything here that could hold them.
bool LoadCommonControls() {
  const TSystemLibrary library = LoadSystemLibrary(L"comctl32.dll");
  HMODULE pinned = nullptr;
  if (!library.Loaded() ||
      !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS,
                          reinterpret_cast<LPCWSTR>(library.Handle()), &pinned))
    return false;
  using TInitCommonControlsEx = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<TInitCommonControlsEx>(reinterpret_cast<void*>(library.Proc("InitCommonControlsEx")));
  const INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS};
  return init && init(&icc);
}

}  // namespace

TApplication& Application() {
  static TApplication application;
  return application;
}

TApplication::~TApplication() {
  if (FOleInitialized) OleUninitialize();
}

void TApplication::Initialize() {
  if (!FCommonControlsLoaded) FCommonControlsLoaded = LoadCommonControls();
  if (!FOleInitialized) FOleInitialized = SUCCEEDED(OleInitialize(nullptr));
}

bool TApplication::HandleMessage(bool wait) {
  MSG msg;
  if (wait) {
    if (GetMessageW(&msg, nullptr, 0, 0) <= 0) {
      FTerminated = true;
      return false;
    }
  } else {
    if (!PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) return false;
    if (msg.message == WM_QUIT) {
      FTerminated = true;
      return false;
    }
  }
  // Tab, Enter and Esc work in every form as in a dialog.
  HWND top = msg.hwnd ? GetAncestor(msg.hwnd, GA_ROOT) : nullptr;
  if (auto* form = top ? dynamic_cast<TForm*>(TControl::FromHandle(top)) : nullptr) {
    if (form->FilterDialogKey(msg) || IsDialogMessageW(top, &msg)) return true;
  }
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
  return true;
}

void TApplication::ProcessMessages() {
  while (HandleMessage(TakeWaitingOnly)) {
  }
}

void TApplication::Run(TForm* mainForm) {
  FMainForm = mainForm;
  if (FMainForm) FMainForm->ShowForm();
  while (!FTerminated) HandleMessage(WaitForMessage);
}

void TApplication::Terminate() { PostQuitMessage(0); }

std::wstring TApplication::Title() const {
  wchar_t path[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring name = path;
  name = name.substr(name.find_last_of(L"\\/") + 1);
  const size_t dot = name.find_last_of(L'.');
  return dot == std::wstring::npos ? name : name.substr(0, dot);
}

void TApplication::HandleException() {
  std::wstring message;
  try {
    throw;
  } catch (const std::exception& e) {
    message = ExceptionText(e);
  } catch (...) {
    message = L"An unexpected error occurred.";
  }
  MessageBoxW(GetActiveWindow(), message.c_str(), Title().c_str(), MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

/*
 * Drives real windows from a test: it reads their geometry and text, feeds keys and mouse events
 * into the system's input queue, answers modal boxes, reruns the program at another display
 * resolution and plays an OLE file drop. Whatever would block the test's own thread, such as a
 * modal box or a sizing loop, is answered from a helper thread that is joined before its data goes
 * away. Input is only queued, so its effect shows after the receiving thread has taken its
 * messages.
 */
#include "support/GuiSupport.h"

#include <ole2.h>
#include <shlobj.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "base/Handles.h"
#include "gui/Forms.h"

namespace testing_support {

void InitApplication() {
  static bool done = false;
  if (done) return;
  Application().Initialize();
  done = true;
}

RECT RectInParent(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  // The RECT is handed over as two points, its top left and bottom right corners. A window without
  // parent or owner gives a null target, which leaves the coordinates relative to the screen.
  MapWindowPoints(HWND_DESKTOP, GetParent(wnd), reinterpret_cast<POINT*>(&r), 2);
  return r;
}

void ExpectRect(HWND wnd, int left, int top, int width, int height) {
  const RECT r = RectInParent(wnd);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.right - r.left, width);
  EXPECT_EQ(r.bottom - r.top, height);
}

std::wstring WindowText(HWND wnd) {
  // The buffer has one character more than the text for the terminator that GetWindowTextW writes;
  // the resize then cuts it to the characters really copied.
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(wnd)) + 1, L'\0');
  text.resize(GetWindowTextW(wnd, text.data(), static_cast<int>(text.size())));
  return text;
}

// ---------------------------------------------------------------------------------------------

struct TModalCloser::TState {
  std::wstring Caption;
  std::function<void(HWND)> Answer;
  DWORD Timeout;
  // Set by the worker and read by the test's thread without the lock, hence atomic. Text is a
  // string and needs the lock.
  std::atomic<bool> Found{false};
  std::mutex Lock;
  std::wstring Text;
  std::thread Worker;
};

namespace {
BOOL CALLBACK CollectShownText(HWND wnd, LPARAM param) {
  wchar_t cls[32] = {};
  GetClassNameW(wnd, cls, 32);
  const bool textControl = lstrcmpiW(cls, L"Static") == 0 || lstrcmpiW(cls, L"Edit") == 0;
  if (textControl && GetWindowTextLengthW(wnd) > 0) {
    auto* text = reinterpret_cast<std::wstring*>(param);
    // The separator goes in only before a second or later text, so labels "A" and "B" give "A|B"
    // and a single one stays bare.
    if (!text->empty()) *text += L"|";
    *text += WindowText(wnd);
  }
  // TRUE keeps the enumeration going to the next child.
  return TRUE;
}
}  // namespace

// The command is posted, not sent, so the helper thread doesn't wait while the box handles it.
TModalCloser::TModalCloser(std::wstring caption, WPARAM command, DWORD timeoutMs)
    : TModalCloser(std::move(caption), [command](HWND wnd) { PostMessageW(wnd, WM_COMMAND, command, 0); },
                   timeoutMs) {}

TModalCloser::TModalCloser(std::wstring caption, std::function<void(HWND)> answer, DWORD timeoutMs)
    : FState(new TState) {
  FState->Caption = std::move(caption);
  FState->Answer = std::move(answer);
  FState->Timeout = timeoutMs;
  // The worker starts last, when the fields it reads are filled. It holds the state pointer rather
  // than this, and looks for the window about every 30 ms until the timeout.
  FState->Worker = std::thread([state = FState] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(state->Timeout);
    while (std::chrono::steady_clock::now() < until) {
      // A box can be found by its caption before it is shown, so an invisible one is left for the
      // next round.
      if (HWND wnd = FindWindowW(nullptr, state->Caption.c_str()); wnd && IsWindowVisible(wnd)) {
        std::wstring text;
        EnumChildWindows(wnd, &CollectShownText, reinterpret_cast<LPARAM>(&text));
        {
          std::lock_guard<std::mutex> guard(state->Lock);
          state->Text = text;
        }
        // Found is set after the text is stored, so whoever sees it true gets the full text, and
        // before the answer, so it is already true when the answer closes the box.
        state->Found = true;
        state->Answer(wnd);
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  });
}

// Waits for the worker before freeing the state it uses. When no window appeared, this can take
// the rest of the timeout.
TModalCloser::~TModalCloser() {
  FState->Worker.join();
  delete FState;
}

bool TModalCloser::Found() { return FState->Found; }

std::wstring TModalCloser::FoundText() {
  std::lock_guard<std::mutex> guard(FState->Lock);
  return FState->Text;
}

void PressKeys(std::initializer_list<WORD> keys) {
  std::vector<INPUT> inputs;
  const auto add = [&](WORD key, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    // The scan code is filled in as well, for receivers that look at it rather than at the virtual
    // key.
    input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  for (WORD key : keys) add(key, 0);
  // For Ctrl and A the list becomes Ctrl down, A down, A up, Ctrl up. It is sent in one call, so
  // no other input comes between.
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) add(*key, KEYEVENTF_KEYUP);
  SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

namespace {

// A mouse event at a point of the screen, in the 0 to 65535 units of the primary screen.
INPUT MouseInput(POINT at, DWORD flags) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  // The last pixel maps to the end of the range: on a screen 1920 wide, x 1919 gives 65535 and x 0
  // gives 0. MulDiv keeps the product in 64 bits and rounds the quotient.
  input.mi.dx = MulDiv(at.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
  input.mi.dy = MulDiv(at.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
  // Button events carry the position too, so they take effect at the point and not where the
  // pointer happens to be.
  input.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  return input;
}

}  // namespace

void ClickAt(POINT at) {
  INPUT inputs[] = {MouseInput(at, 0), MouseInput(at, MOUSEEVENTF_LEFTDOWN), MouseInput(at, MOUSEEVENTF_LEFTUP)};
  SendInput(static_cast<UINT>(std::size(inputs)), inputs, sizeof(INPUT));
}

void DragMouse(POINT from, POINT to) {
  INPUT press[] = {MouseInput(from, 0), MouseInput(from, MOUSEEVENTF_LEFTDOWN)};
  SendInput(static_cast<UINT>(std::size(press)), press, sizeof(INPUT));
  // A press on a window's frame starts the system's sizing loop, which reads the mouse until the
  // button comes up: the rest comes from another thread while this one takes its messages.
  std::atomic<bool> done{false};
  std::thread mover([&] {
    // Gives this thread time to take the press and enter the sizing loop before the mouse moves.
    Sleep(300);
    // The stop halfway makes the drag two moves: from (100, 100) to (300, 200) it passes (200,
    // 150).
    INPUT move[] = {MouseInput(POINT{(from.x + to.x) / 2, (from.y + to.y) / 2}, 0), MouseInput(to, 0)};
    SendInput(static_cast<UINT>(std::size(move)), move, sizeof(INPUT));
    Sleep(300);
    INPUT release[] = {MouseInput(to, MOUSEEVENTF_LEFTUP)};
    SendInput(1, release, sizeof(INPUT));
    Sleep(100);
    done = true;
  });
  // ProcessMessages may stay inside the sizing loop until the button comes up. Since the mover
  // captures locals by reference, this function must not return before the join.
  while (!done) {
    Application().ProcessMessages();
    Sleep(10);
  }
  mover.join();
}

POINT CentreOf(HWND wnd) {
  RECT r{};
  GetWindowRect(wnd, &r);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

namespace {
constexpr wchar_t DpiVariable[] = L"BRISAN_TEST_DPI";
constexpr wchar_t DesktopKey[] = L"Control Panel\\Desktop";
}  // namespace

DWORD DpiOfThisRun() {
  wchar_t value[16] = {};
  // An unset variable yields 0, and so does text that doesn't begin with a number.
  return GetEnvironmentVariableW(DpiVariable, value, 16) ? static_cast<DWORD>(_wtoi(value)) : 0;
}

DWORD RunSelfAtDpi(DWORD dpi, const std::wstring& filter) {
  DWORD kept = 0, size = sizeof(kept);
  // The old value is read before it is overwritten; hadValue tells whether to write it back or
  // delete the entry afterwards.
  const bool hadValue = RegGetValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", RRF_RT_REG_DWORD, nullptr, &kept,
                                     &size) == ERROR_SUCCESS;
  RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", REG_DWORD, &dpi, sizeof(dpi));
  // The child inherits this process's environment, which is how it learns its resolution.
  SetEnvironmentVariableW(DpiVariable, std::to_wstring(dpi).c_str());

  wchar_t program[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, program, MAX_PATH);
  // CreateProcessW may write into the command line, so it is a string of its own. The quotes keep
  // a program path with spaces in one piece.
  std::wstring commandLine = L"\"" + std::wstring(program) + L"\" --gtest_brief=1 --gtest_filter=" + filter;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  // Stays at this value when the program can't be started, so a failed start isn't taken for the 0
  // of passed tests.
  DWORD exitCode = static_cast<DWORD>(-1);
  if (CreateProcessW(program, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    const TKernelHandle thread(process.hThread), child(process.hProcess);
    WaitForSingleObject(child.Get(), INFINITE);
    GetExitCodeProcess(child.Get(), &exitCode);
  }

  // Removed again so that DpiOfThisRun gives 0 in this process afterwards.
  SetEnvironmentVariableW(DpiVariable, nullptr);
  if (hadValue) RegSetKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels", REG_DWORD, &kept, sizeof(kept));
  else RegDeleteKeyValueW(HKEY_CURRENT_USER, DesktopKey, L"LogPixels");
  return exitCode;
}

// ---------------------------------------------------------------------------------------------

namespace {

// A data object that offers a list of files as CF_HDROP, like the shell's.
class TFileDataObject final : public IDataObject {
public:
  explicit TFileDataObject(const std::vector<std::wstring>& paths) : FPaths(paths) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDataObject)) {
      *object = static_cast<IDataObject*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FRefs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local because the member is gone once the object has deleted itself.
    const ULONG refs = --FRefs;
    if (refs == 0) delete this;
    return refs;
  }
  HRESULT STDMETHODCALLTYPE GetData(FORMATETC* format, STGMEDIUM* medium) override {
    if (QueryGetData(format) != S_OK) return DV_E_FORMATETC;
    // Counts a terminator for each path and one more that ends the list: paths of 5 and 7
    // characters need 1 + 6 + 8 = 15.
    size_t chars = 1;
    for (const auto& p : FPaths) chars += p.size() + 1;
    // The zero fill supplies those terminators, since the loop below copies only the characters
    // and steps over the gaps.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + chars * sizeof(wchar_t));
    auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    auto* out = reinterpret_cast<wchar_t*>(drop + 1);
    for (const auto& p : FPaths) {
      std::copy(p.begin(), p.end(), out);
      out += p.size() + 1;
    }
    GlobalUnlock(memory);
    medium->tymed = TYMED_HGLOBAL;
    medium->hGlobal = memory;
    // With no release object named, the receiver of the medium owns the memory and frees it.
    medium->pUnkForRelease = nullptr;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE QueryGetData(FORMATETC* format) override {
    // tymed is a set of bits, so a caller that accepts several media matches as long as global
    // memory is among them.
    return format && format->cfFormat == CF_HDROP && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
  }
  HRESULT STDMETHODCALLTYPE GetCanonicalFormatEtc(FORMATETC*, FORMATETC* out) override {
    out->ptd = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override {
    return OLE_E_ADVISENOTSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE DUnadvise(DWORD) override { return OLE_E_ADVISENOTSUPPORTED; }
  HRESULT STDMETHODCALLTYPE EnumDAdvise(IEnumSTATDATA**) override { return OLE_E_ADVISENOTSUPPORTED; }

private:
  // Starts at 1 for the creator, whose own Release gives that reference up.
  ULONG FRefs = 1;
  std::vector<std::wstring> FPaths;
};

}  // namespace

DWORD SimulateFileDrop(HWND target, const std::vector<std::wstring>& paths, DWORD allowedEffects) {
  // OLE keeps the registered drop target in this window property. A window without one gives the
  // result 0xFFFFFFFF instead of an effect.
  auto* dropTarget = static_cast<IDropTarget*>(GetPropW(target, L"OleDropTargetInterface"));
  if (!dropTarget) return static_cast<DWORD>(-1);
  auto* data = new TFileDataObject(paths);
  POINTL point{10, 10};
  DWORD effect = allowedEffects;
  dropTarget->DragEnter(data, MK_LBUTTON, point, &effect);
  // The effect is both input and output, so it is set back before the next call; otherwise the
  // target's last answer would limit what it is offered.
  effect = allowedEffects;
  dropTarget->DragOver(MK_LBUTTON, point, &effect);
  effect = allowedEffects;
  // The key state is 0 here because the button has been let go.
  dropTarget->Drop(data, 0, point, &effect);
  // Frees the data object unless the target still holds a reference.
  data->Release();
  return effect;
}

}  // namespace testing_support

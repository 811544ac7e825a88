// Helpers for tests that drive real windows.
#pragma once

#include <windows.h>
#include <ole2.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace testing_support {

// Initialises the application object (common controls, OLE) once per test program.
void InitApplication();

// A control's rectangle in its parent's client coordinates.
RECT RectInParent(HWND wnd);
std::wstring WindowText(HWND wnd);
// Expects the control's rectangle in its parent's client coordinates.
void ExpectRect(HWND wnd, int left, int top, int width, int height);

// Answers the next top-level window with this caption that appears (a modal box) by
// sending it the command, from a helper thread, within the timeout.
class TModalCloser {
public:
  TModalCloser(std::wstring caption, WPARAM command = IDOK, DWORD timeoutMs = 10000);
  // Answers it with the given action instead (keys pressed, a button clicked), run on the helper thread.
  TModalCloser(std::wstring caption, std::function<void(HWND)> answer, DWORD timeoutMs = 10000);
  ~TModalCloser();
  TModalCloser(const TModalCloser&) = delete;
  TModalCloser& operator=(const TModalCloser&) = delete;
  // Whether the window was found, and the texts it showed (labels and text boxes, joined by "|").
  bool Found();
  std::wstring FoundText();

private:
  struct TState;
  TState* FState;
};

// Presses keys as the keyboard does, through the system's input queue to the window that has the
// focus: each goes down in the given order and comes up in the reverse one. The keys arrive when the
// window's thread next takes its messages.
void PressKeys(std::initializer_list<WORD> keys);

// Moves the mouse to a point of the screen and clicks its left button there, through the system's input
// queue; the click arrives when the window's thread next takes its messages.
void ClickAt(POINT at);
// Presses the left button at one point of the screen, moves to another and lets go there, taking the
// thread's messages meanwhile.
void DragMouse(POINT from, POINT to);
// The centre of a window, in screen coordinates.
POINT CentreOf(HWND wnd);

// Runs this test program again, limited to the tests that the filter names, with the display at the
// given dots per inch (the prefix's LogPixels, as a user's system setting would have it; put back
// afterwards). Returns the program's exit code: 0 when those tests passed there.
DWORD RunSelfAtDpi(DWORD dpi, const std::wstring& filter);
// In a program run by RunSelfAtDpi, the dots per inch it was run at; 0 in the normal run.
DWORD DpiOfThisRun();


// Delivers a drop of the given paths to the drop target registered on the window, the way OLE
// does: DragEnter, DragOver, Drop with a CF_HDROP data object. Returns the effect the target chose.
DWORD SimulateFileDrop(HWND target, const std::vector<std::wstring>& paths, DWORD allowedEffects);

}  // namespace testing_support

/*
 * Forwards a run's progress to ITaskbarList3; if creating or initialising that object fails, FList
 * stays empty and no later call reaches the taskbar.
 */
#include "ui/TaskbarProgress.h"

TTaskbarProgress::TTaskbarProgress(HWND wnd) : FWnd(wnd) {
  if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_ITaskbarList3,
                              reinterpret_cast<void**>(FList.Put()))))
    return;
  if (FAILED(FList->HrInit())) FList.Reset();
}

TTaskbarProgress::~TTaskbarProgress() {
  if (FList) FList->SetProgressState(FWnd, TBPF_NOPROGRESS);
}

void TTaskbarProgress::SetProgress(uint64_t done, uint64_t total) {
  if (!FList) return;
  FList->SetProgressValue(FWnd, done, total);
  // Setting a value turns the state back to normal; an error stays shown.
  if (FError) FList->SetProgressState(FWnd, TBPF_ERROR);
}

void TTaskbarProgress::SetError() {
  // Remembered so that a later SetProgress restores the error state after its new value.
  FError = true;
  if (FList) FList->SetProgressState(FWnd, TBPF_ERROR);
}

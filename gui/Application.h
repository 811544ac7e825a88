// The application object: the message loop, the main form and the handler that shows an exception's
// message instead of letting it end the program.
#pragma once

#include <windows.h>

#include <string>

class TForm;

class TApplication {
public:
  TApplication() = default;
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  // Initialises the common controls and OLE (for drag and drop) on this thread. The common controls
  // are loaded here rather than imported: importing them makes Wine start its desktop process with
  // every start of a program, which the command line pays for even when it shows no window.
  void Initialize();
  // Runs the message loop until the main form closes or Terminate is asked for.
  void Run(TForm* mainForm);
  // Dispatches every waiting message without waiting for new ones.
  void ProcessMessages();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  TForm* MainForm() const { return FMainForm; }
  void SetMainForm(TForm* form) { FMainForm = form; }
  // The title of the application: the executable's base name.
  std::wstring Title() const;

  // Shows the message of the exception that is being handled instead of letting it end the program.
  void HandleException();

  // Handles one message; false when the queue is empty or WM_QUIT came.
  bool HandleMessage(bool wait);
  // The two ways of HandleMessage: wait for a message, or take one only if it is waiting.
  static constexpr bool WaitForMessage = true;
  static constexpr bool TakeWaitingOnly = false;

private:
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FOleInitialized = false;
  bool FCommonControlsLoaded = false;
};

TApplication& Application();

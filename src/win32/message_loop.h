#pragma once
// The UI thread's messages: the main loop, the nested rounds of work that
// runs long on the UI thread, and the pump the runners wait in. Every
// message first meets the media keys' accelerators and the dialogs'
// keyboard handling, in every loop alike.

#include <windows.h>

#include "jobs/pump.h"

namespace tarvel::win32 {

class MessageLoop {
 public:
  // `defaultButton` is the one Enter clicks while it is enabled, wherever
  // the focus is in `dialog`.
  MessageLoop(HWND dialog, HACCEL mediaKeys, int defaultButton)
      : dialog_(dialog), mediaKeys_(mediaKeys), defaultButton_(defaultButton) {}

  // Runs until Quit(); returns at once if it was called already.
  void Run();
  void Quit() { quit_ = true; }
  bool Quitting() const { return quit_; }

  // Handles the messages pending now, user input included; never waits.
  void PumpPending();
  // Handles one message taken from the queue.
  void Handle(MSG& msg);
  // Only what repaints, no input.
  void PaintPending();

 private:
  HWND dialog_;
  HACCEL mediaKeys_;
  int defaultButton_;
  bool quit_ = false;
};

// What a runner waits in while a worker runs: it sleeps until a message
// arrives or the worker wakes it, and handles what arrived.
class WindowPump final : public Pump {
 public:
  explicit WindowPump(MessageLoop& loop);
  ~WindowPump() override;
  WindowPump(const WindowPump&) = delete;
  WindowPump& operator=(const WindowPump&) = delete;

  void RunOnce() override;
  void Wake() override;

 private:
  MessageLoop& loop_;
  HANDLE woken_;
};

}  // namespace tarvel::win32

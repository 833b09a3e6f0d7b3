// The timer: a message-only window of its own, so the ticks need no form.
#pragma once
#include <windows.h>

#include "win/Controls.h"
#include "win/Gdi.h"

namespace win {

class TTimer : public TObject {
 public:
  TTimer();
  ~TTimer() override;
  void SetInterval(UINT value);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool value);
  // A handler that raises disables its timer, so the failure is shown once.
  TNotifyEvent OnTimer;

 private:
  static LRESULT CALLBACK Proc(HWND, UINT, WPARAM, LPARAM);
  void Restart();
  UniqueWindow window_;
  UINT interval_ = 1000;
  bool enabled_ = true;
};

}  // namespace win

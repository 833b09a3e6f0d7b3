#include "win/Timer.h"

#include "config/Failure.h"
#include "win/Application.h"
#include "win/Classes.h"

namespace win {
namespace {
const wchar_t kTimerClass[] = L"TTimer";
}

TTimer::TTimer() {
  RegisterClassOnce(kTimerClass, Proc, 0, false);
  window_.reset(CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr));
  if (!window_) throw tarvelle::Failure("timer window");
  SetWindowLongPtrW(window_.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  Restart();
}

TTimer::~TTimer() {
  if (window_) {
    KillTimer(window_.get(), 1);
    SetWindowLongPtrW(window_.get(), GWLP_USERDATA, 0);
  }
}

void TTimer::SetInterval(UINT value) {
  if (interval_ == value) return;
  interval_ = value;
  Restart();
}

void TTimer::SetEnabled(bool value) {
  if (enabled_ == value) return;
  enabled_ = value;
  Restart();
}

void TTimer::Restart() {
  KillTimer(window_.get(), 1);
  // Windows raises intervals under 10 ms to 10 ms; the tick only has to come continually.
  if (enabled_ && interval_ > 0) SetTimer(window_.get(), 1, interval_, nullptr);
}

LRESULT CALLBACK TTimer::Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_TIMER) {
    auto* self = reinterpret_cast<TTimer*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self && self->enabled_ && self->OnTimer)
      Guarded([&] {
        try {
          self->OnTimer(self);
        } catch (...) {
          // Stopped before the box opens: its modal loop would deliver the next tick, and the
          // same failure would open a box inside the box.
          self->SetEnabled(false);
          throw;
        }
      });
    return 0;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace win

// A failure in a handler gives one box, however long that box stays open, and the timer whose
// handler failed stops. Real boxes: their modal loop delivers the timers as the program's would.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "Support.h"

using namespace testing_support;

namespace {

// Counts the message boxes that open on this thread. The first stays open until Close();
// any other is closed as it appears and calls `onExtra`.
class BoxCounter {
 public:
  BoxCounter() {
    active_ = this;
    hook_ = SetWindowsHookExW(WH_CBT, &BoxCounter::Hook, nullptr, GetCurrentThreadId());
  }
  ~BoxCounter() {
    UnhookWindowsHookEx(hook_);
    active_ = nullptr;
  }
  BoxCounter(const BoxCounter&) = delete;
  BoxCounter& operator=(const BoxCounter&) = delete;
  bool Open() const { return first_ && IsWindow(first_); }
  void Close() { PostMessageW(first_, WM_COMMAND, IDOK, 0); }
  int count = 0;
  std::wstring title, text;
  std::function<void()> onExtra;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
    HWND window = reinterpret_cast<HWND>(wParam);
    wchar_t name[16] = L"";
    if (code == HCBT_ACTIVATE && active_ && GetClassNameW(window, name, 16) && std::wstring(name) == L"#32770" &&
        window != active_->first_) {
      if (++active_->count == 1) {
        active_->first_ = window;
        wchar_t title[64] = L"", text[256] = L"";
        GetWindowTextW(window, title, 64);
        GetDlgItemTextW(window, 0xFFFF, text, 256);
        active_->title = title;
        active_->text = text;
      } else {
        PostMessageW(window, WM_COMMAND, IDOK, 0);
        if (active_->onExtra) active_->onExtra();
      }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
  }
  static BoxCounter* active_;
  HHOOK hook_ = nullptr;
  HWND first_ = nullptr;
};
BoxCounter* BoxCounter::active_ = nullptr;

TEST(HandlerFailure, OneBoxAndTheFailingTimersStop) {
  Program program;
  BoxCounter boxes;
  // The rule pass raises, and so does a second timer, while the first failure's box is open.
  AfterEachRulePass([] { throw std::runtime_error("rule pass"); });
  win::TTimer other;
  other.SetInterval(1);
  other.OnTimer = [](win::TObject*) { throw std::runtime_error("other timer"); };
  // Boxes piling up would never end by themselves: a second box stops both, failing the count.
  boxes.onExtra = [&] {
    FormPrincipal->Timer1.SetEnabled(false);
    other.SetEnabled(false);
  };
  // A healthy timer measures how long the box stays open, and how long the program goes on after.
  win::TTimer clock;
  clock.SetInterval(1);
  int ticks = 0, whileOpen = 0, closedAt = -1;
  clock.OnTimer = [&](win::TObject*) {
    ++ticks;
    if (!boxes.Open() || closedAt >= 0) return;
    if (++whileOpen == 20) {
      closedAt = ticks;
      boxes.Close();
    }
  };

  ASSERT_TRUE(PumpUntil([&] { return closedAt >= 0 && !boxes.Open() && ticks >= closedAt + 20; }, 20000))
      << "boxes " << boxes.count << ", ticks " << ticks << ", while open " << whileOpen;
  EXPECT_EQ(boxes.count, 1);
  EXPECT_EQ(boxes.title, L"Erreur");
  EXPECT_EQ(boxes.text, L"Une erreur inattendue s'est produite.");
  EXPECT_FALSE(FormPrincipal->Timer1.Enabled());
  EXPECT_FALSE(other.Enabled());
  EXPECT_TRUE(clock.Enabled());
}

}  // namespace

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
  bool Open() const { return first_ && IsWindow(first_); }
  void Close() { PostMessageW(first_, WM_COMMAND, IDOK, 0); }
  int count = 0;
  std::wstring title, text;
  std::function<void()> onExtra;

 private:
  void Seen(const BoxWatch::Box& box) {
    if (box.window == first_) return;  // the first, active again
    if (++count == 1) {
      first_ = box.window;
      title = box.title;
      text = box.text;
    } else {
      PostMessageW(box.window, WM_COMMAND, IDOK, 0);
      if (onExtra) onExtra();
    }
  }
  HWND first_ = nullptr;
  BoxWatch watch_{[this](const BoxWatch::Box& box) { Seen(box); }};
};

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

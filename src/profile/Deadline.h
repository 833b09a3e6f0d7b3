// One budget of time for a press, or a reading, from its start: every wait for a turn, every
// try again after a refusal and every new start fits within it, so a press stuck behind another
// program is soon told, however its time went.
#pragma once
#include <windows.h>

namespace tarvelle::profile {

// Long enough for a press on the largest profile file behind another one, short enough that a
// user is not left waiting: a few seconds.
constexpr DWORD kPressBudgetMs = 8000;

class Deadline {
 public:
  explicit Deadline(DWORD budgetMs = kPressBudgetMs) : start_(GetTickCount()), budget_(budgetMs) {}
  // The tick count wraps after 49 days; the difference does not.
  DWORD ElapsedMs() const { return GetTickCount() - start_; }
  bool Passed() const { return ElapsedMs() >= budget_; }
  DWORD LeftMs() const { return Passed() ? 0 : budget_ - ElapsedMs(); }
  // A pause before trying again, cut to what is left; false when nothing is.
  bool Pause(DWORD ms) const {
    const DWORD left = LeftMs();
    if (left == 0) return false;
    Sleep(ms < left ? ms : left);
    return true;
  }

 private:
  DWORD start_;
  DWORD budget_;
};

}  // namespace tarvelle::profile

// A long run of random user actions on the real windows: after every rule pass the option
// rules hold, every press of "&Configurer" answers with one box and the right keys, and the
// program's window, GDI and memory use stay flat.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <sstream>

#include "Support.h"
#include "config/ProfileText.h"
#include "../shared/ExpectedRules.h"
#include "../shared/ExpectedWrites.h"
#include "../shared/Replay.h"

using namespace testing_support;
using tarvelle::Colours;
using tarvelle::Driver;
using tarvelle::Edition;
using win::TRadioButton;

namespace {

constexpr int kActions = 20000;
constexpr int kCheckpointEvery = 1000;
// Counted from here on: by then every window, box and font has been made at least once.
constexpr int kWarmUp = 2000;

// Windows counts a process's GDI and USER objects; Wine answers nothing (the call is a stub),
// so there they are counted by hand: the live entries of the GDI handle table, which Wine
// accepts by index alone, and the thread's windows, message-only ones included.
bool SystemCounts() {
  SetLastError(0);
  return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS) != 0;
}

DWORD GdiObjects() {
  if (SystemCounts()) return GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  DWORD count = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index)
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++count;
  return count;
}

BOOL CALLBACK CountChild(HWND, LPARAM count) {
  ++*reinterpret_cast<DWORD*>(count);
  return TRUE;
}

BOOL CALLBACK CountWithChildren(HWND window, LPARAM count) {
  ++*reinterpret_cast<DWORD*>(count);
  EnumChildWindows(window, CountChild, count);
  return TRUE;
}

DWORD UserObjects() {
  if (SystemCounts()) return GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
  DWORD count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWithChildren, reinterpret_cast<LPARAM>(&count));
  for (HWND w = FindWindowExW(HWND_MESSAGE, nullptr, nullptr, nullptr); w;
       w = FindWindowExW(HWND_MESSAGE, w, nullptr, nullptr))
    if (GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId()) ++count;
  return count;
}

// Committed memory of the process's own, from its address space: the same on Windows and Wine.
size_t PrivateBytes() {
  size_t total = 0;
  MEMORY_BASIC_INFORMATION info;
  for (const char* at = nullptr; VirtualQuery(at, &info, sizeof info) == sizeof info;
       at = static_cast<const char*>(info.BaseAddress) + info.RegionSize) {
    if (info.State == MEM_COMMIT && info.Type == MEM_PRIVATE) total += info.RegionSize;
    if (static_cast<const char*>(info.BaseAddress) + info.RegionSize < at) break;
  }
  return total;
}

struct Usage {
  int action;
  DWORD gdi;
  DWORD user;
  size_t privateBytes;
};

// Answers every message box of this thread as soon as it becomes active, as a quick person
// would, and keeps what the last one said.
class BoxAnswerer {
 public:
  BoxAnswerer() {
    active_ = this;
    watchdog_ = SetTimer(nullptr, 0, 2000, &BoxAnswerer::Watch);
  }
  ~BoxAnswerer() {
    KillTimer(nullptr, watchdog_);
    active_ = nullptr;
  }
  BoxAnswerer(const BoxAnswerer&) = delete;
  BoxAnswerer& operator=(const BoxAnswerer&) = delete;
  int count = 0;
  std::wstring title, text;
  // Boxes the hook never saw, closed by the watchdog so that the run ends and says so.
  int missed = 0;

 private:
  void Answer(const BoxWatch::Box& box) {
    ++count;
    title = box.title;
    text = box.text;
    PostMessageW(GetDlgItem(box.window, IDOK), BM_CLICK, 0, 0);
  }
  static BOOL CALLBACK CloseMissed(HWND window, LPARAM) {
    if (!IsWindowVisible(window) || !BoxWatch::IsBox(window)) return TRUE;
    if (window == active_->lastSeen_) {
      ++active_->missed;
      PostMessageW(window, WM_COMMAND, IDOK, 0);
    }
    active_->lastSeen_ = window;
    return TRUE;
  }
  static void CALLBACK Watch(HWND, UINT, UINT_PTR, DWORD) {
    if (active_) EnumThreadWindows(GetCurrentThreadId(), CloseMissed, 0);
  }
  static BoxAnswerer* active_;
  BoxWatch watch_{[this](const BoxWatch::Box& box) { Answer(box); }};
  UINT_PTR watchdog_ = 0;
  HWND lastSeen_ = nullptr;
};
BoxAnswerer* BoxAnswerer::active_ = nullptr;

class Soak : public ::testing::Test {
 protected:
  void SetUp() override {
    form = FormPrincipal;
    AfterEachRulePass([this] {
      ++passes;
      CheckRules();
    });
    subfolder = folder.File(L"sub");
    CreateDirectoryW(subfolder.c_str(), nullptr);
  }

  template <class T, size_t N>
  int CheckedOf(T* const (&options)[N]) {
    int found = -1;
    for (size_t i = 0; i < N; ++i)
      if (options[i]->Checked()) found = found == -1 ? static_cast<int>(i) : -2;
    return found;
  }

  // The invariant every rule pass must leave, checked right after each one.
  void CheckRules() {
    const int edition = CheckedOf(editions), driver = CheckedOf(drivers), colour = CheckedOf(colours);
    std::ostringstream fault;
    if (edition < 0 || driver < 0 || colour < 0) {
      fault << "not one option per group: " << edition << " " << driver << " " << colour;
    } else {
      const expected::Rule& rule = expected::RuleFor(static_cast<Edition>(edition), static_cast<Driver>(driver));
      const std::array<bool, 3> enabled{form->RBC256.Enabled(), form->RBC32K.Enabled(), form->RBC16M.Enabled()};
      if (form->RBDrv1.Caption() != rule.caption) fault << "caption of the first driver; ";
      if (enabled != rule.enabled) fault << "enabled colours; ";
      if (rule.forced && colour != static_cast<int>(*rule.forced)) fault << "forced colour; ";
      if (!rule.enabled[static_cast<size_t>(colour)]) fault << "a disabled colour selected; ";
      if (!fault.str().empty()) fault << "edition " << edition << ", driver " << driver << ", colour " << colour;
    }
    if (fault.str().empty()) return;
    if (++ruleFaults == 1) firstRuleFault = "after pass " + std::to_string(passes) + ": " + fault.str();
  }

  // No one changes the selection faster than the timer: such an action is followed by a pass.
  void LetAPassRun() {
    const int target = passes + 1;
    ASSERT_TRUE(PumpUntil([&] { return passes >= target; })) << "the rule pass stopped running";
  }

  // Presses "&Configurer" and checks the one box it gives and, if it wrote, the three keys.
  void Configure() {
    const int edition = CheckedOf(editions), driver = CheckedOf(drivers), colour = CheckedOf(colours);
    const std::wstring path = form->EditOptions1.Text() + L"\\" + form->EditOptions2.Text() + L".ini";
    const int before = answerer.count;
    Click(form->BtnConf);
    ASSERT_EQ(answerer.count, before + 1) << "a press gave no box or several";
    if (answerer.title != L"Information") {
      ++refused;
      return;
    }
    ++written;
    const expected::Write* want = nullptr;
    for (const expected::Write& w : expected::kWrites)
      if (static_cast<int>(w.edition) == edition && static_cast<int>(w.driver) == driver &&
          (w.colours == static_cast<Colours>(colour) || w.edition == Edition::Bits16 || w.driver != Driver::Standard))
        want = &w;
    ASSERT_NE(want, nullptr);
    EXPECT_EQ(answerer.text, expected::Confirmation(*want));
    const std::string file = ReadBytes(path);
    for (const char16_t* key : {u"wm", u"grmf", u"grmode"})
      EXPECT_EQ(tarvelle::text::GetKey(file, u"setup", key), tarvelle::text::GetKey(want->file, u"setup", key))
          << "key " << std::string(key, key + std::char_traits<char16_t>::length(key)) << " in " << path.size()
          << "-character path";
  }

  Usage Measure(int action) { return Usage{action, GdiObjects(), UserObjects(), PrivateBytes()}; }

  Program program;
  TFormPrincipal* form = nullptr;
  TRadioButton* const editions[2] = {&FormPrincipal->RBtn16bit, &FormPrincipal->RBtn32bit};
  TRadioButton* const drivers[3] = {&FormPrincipal->RBDrv1, &FormPrincipal->RBDrv2, &FormPrincipal->RBDrv3};
  TRadioButton* const colours[3] = {&FormPrincipal->RBC256, &FormPrincipal->RBC32K, &FormPrincipal->RBC16M};
  BoxAnswerer answerer;
  TempDir folder;
  std::wstring subfolder;
  int passes = 0;
  int ruleFaults = 0;
  std::string firstRuleFault;
  int written = 0, refused = 0;
};

TEST_F(Soak, TwentyThousandRandomActionsKeepTheRulesAndLeakNothing) {
  std::mt19937 random = replay::Random("TARVELLE_SOAK_START", "random actions");
  auto pick = [&](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };

  const std::wstring directories[] = {folder.Path(), folder.Path() + L"\\", subfolder, folder.File(L"absent"),
                                      folder.File(L"a|b"), std::wstring(300, L'd')};
  const std::wstring names[] = {L"Zelva", L"", L"autre", L"CON", L"nul.ini", L"a|b", L"\u03A9\u6F22\U0001F600",
                                L"sub\\Zelva", std::wstring(300, L'n')};
  TRadioButton* const options[] = {editions[0], editions[1], drivers[0], drivers[1],
                                   drivers[2],  colours[0],  colours[1], colours[2]};
  // No space or Enter: on a focused button they would press it outside the count of presses.
  const WORD keys[] = {VK_UP, VK_DOWN, VK_LEFT, VK_RIGHT, VK_TAB};

  std::vector<Usage> usage;
  const auto began = std::chrono::steady_clock::now();
  for (int action = 1; action <= kActions; ++action) {
    const size_t kind = pick(100);
    const bool changesSelection = kind < 50 || (kind >= 70 && kind < 74);
    if (kind < 40) {
      // Only what a person can click: disabled options take no clicks.
      TRadioButton* option = options[pick(8)];
      if (option->Enabled()) Click(*option);
    } else if (kind < 50) {
      // Keys go to whatever has the focus, and the window's own keyboard handling moves it.
      HWND focus = GetFocus();
      const WORD key = keys[pick(5)];
      if (focus) {
        PostMessageW(focus, WM_KEYDOWN, key, 1);
        PostMessageW(focus, WM_KEYUP, key, static_cast<LPARAM>(0xC0000001u));
      }
    } else if (kind < 58) {
      form->EditOptions1.SetText(directories[pick(6)]);
    } else if (kind < 66) {
      form->EditOptions2.SetText(names[pick(9)]);
    } else if (kind < 70) {
      // Typing into the name: letters and backspace only, so no path leaves the test's folder.
      const wchar_t typed = pick(4) ? static_cast<wchar_t>(L'a' + pick(26)) : L'\b';
      SendMessageW(form->EditOptions2.Handle(), WM_CHAR, typed, 1);
    } else if (kind < 74) {
      Click(form->BtnDefaut);
    } else if (kind < 84) {
      ASSERT_NO_FATAL_FAILURE(Configure());
    } else if (kind < 88) {
      Click(form->BtnAide);
    } else if (kind < 92) {
      if (IsWindowVisible(FormAide->Handle())) Click(FormAide->BtnFermer);
    } else if (kind < 96) {
      Click(form->BtnAbout);
    } else {
      if (IsWindowVisible(FormAbout->Handle())) Click(FormAbout->BtnOK);
    }
    if (changesSelection) {
      ASSERT_NO_FATAL_FAILURE(LetAPassRun());
    }
    ASSERT_EQ(ruleFaults, 0) << firstRuleFault;
    if (action % kCheckpointEvery == 0 && action >= kWarmUp) usage.push_back(Measure(action));
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

  std::printf("%d actions in %.1f s, %d rule passes, %d writes, %d refusals; counted by %s\n", kActions, seconds,
              passes, written, refused, SystemCounts() ? "the system" : "hand");
  for (const Usage& u : usage)
    std::printf("  after %5d: %4lu GDI, %4lu USER, %7zu KB private\n", u.action, static_cast<unsigned long>(u.gdi),
                static_cast<unsigned long>(u.user), u.privateBytes / 1024);
  EXPECT_EQ(answerer.count, written + refused) << "a box outside a press";
  EXPECT_EQ(answerer.missed, 0) << "boxes the answering hook never saw activate";
  EXPECT_GT(written, 0);
  EXPECT_GT(refused, 0);

  // A leak of one object a press or a click would add hundreds, and in both halves of the run
  // alike. A cache the system fills once grows one half only, whenever the random actions first
  // need it: with TARVELLE_SOAK_START=2246877001, Wine keeps 8 more objects from the help window
  // shown about action 5400 on, and no more after. So the quieter half is held to the slack.
  const Usage& first = usage.front();
  const size_t half = usage.size() / 2;
  const auto gdiGrowth = [&](size_t from, size_t to) {
    long most = 0;
    for (size_t i = from; i < to; ++i)
      most = std::max(most, static_cast<long>(usage[i].gdi) - static_cast<long>(usage[from].gdi));
    return most;
  };
  EXPECT_LE(std::min(gdiGrowth(0, half), gdiGrowth(half, usage.size())), 4)
      << "GDI objects grew in both halves of the run";
  EXPECT_LE(usage.back().gdi, first.gdi + 32) << "GDI objects grew by far more than any cache";
  for (const Usage& u : usage) {
    EXPECT_LE(u.user, first.user + 2) << "windows grew by action " << u.action;
    EXPECT_LE(u.privateBytes, first.privateBytes + (1u << 20)) << "private memory grew by action " << u.action;
  }

  // The fifth button ends it all.
  Click(form->BtnQuitter);
  EXPECT_TRUE(PumpUntil([&] { return program.app.Terminated(); })) << "Quitter did not end the program";
  EXPECT_EQ(ruleFaults, 0) << firstRuleFault;
}

}  // namespace

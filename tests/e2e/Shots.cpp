// Brings up each window and box of the program in turn for scripts/screenshots. For each it
// prints "shot NAME LEFT TOP RIGHT BOTTOM" (screen pixels) and waits for a line on its input,
// sent once the picture is taken, before it moves on; "done" at the end.
#include <cstdio>
#include <string>

#include "Driver.h"
#include "layout/Unit1.h"
#include "layout/Unit2.h"
#include "layout/Unit3.h"

namespace {

using namespace e2e;
using namespace layout;

void Require(bool condition, const char* what) {
  if (condition) return;
  std::fprintf(stderr, "e2e_shots: %s\n", what);
  std::fflush(stderr);
  throw 1;
}

bool ReadLine() {
  HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  char c = 0;
  DWORD got = 0;
  while (ReadFile(input, &c, 1, &got, nullptr) && got == 1)
    if (c == '\n') return true;
  return false;
}

void Shot(const char* name, HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  std::printf("shot %s %ld %ld %ld %ld\n", name, r.left, r.top, r.right, r.bottom);
  std::fflush(stdout);
  Require(ReadLine(), "no reply to a shot");
}

void ShowAndShoot(const Program& program, HWND main, int openButton, const wchar_t* className, int closeButton,
                  const char* name) {
  HWND window = program.Window(className);
  Click(Control(main, openButton));
  Require(WaitUntil([&] { return IsWindowVisible(window) && GetForegroundWindow() == window; }), "window not shown");
  Shot(name, window);
  Click(Control(window, closeButton));
  Require(WaitUntil([&] { return !IsWindowVisible(window) && GetForegroundWindow() == main; }), "window not closed");
}

void ConfigureAndShoot(const Program& program, HWND main, const std::wstring& directory, const char* name) {
  SetText(Control(main, IDC_EDITOPTIONS1), directory);
  Click(Control(main, IDC_BTNCONF));
  HWND box = program.WaitForBox();
  Require(box && WaitUntil([&] { return GetForegroundWindow() == box; }), "no box in front");
  Shot(name, box);
  Click(GetDlgItem(box, IDOK));
  Require(WaitUntil([&] { return !IsWindow(box) && IsWindowEnabled(main); }), "box not closed");
}

}  // namespace

int main() {
  try {
    Program program;
    HWND main = program.Main();
    Require(WaitUntil([&] { return Text(Control(main, IDC_RBDRV1)) == L"Zelvane"; }), "no rule pass");
    Shot("main", main);
    ShowAndShoot(program, main, IDC_BTNAIDE, L"TFormAide", IDC_BTNFERMER, "help");
    ShowAndShoot(program, main, IDC_BTNABOUT, L"TFormAbout", IDC_BTNOK, "about");
    TempFolder folder;
    ConfigureAndShoot(program, main, folder.Path(), "info-box");
    ConfigureAndShoot(program, main, folder.Path() + L"\\absent", "error-box");
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
  } catch (...) {
    return 1;
  }
}

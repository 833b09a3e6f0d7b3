// What the tests share: a fresh program per test, and the main window's options read back.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "Driver.h"
#include "../shared/LayoutCheck.h"
#include "layout/Unit1.h"
#include "layout/Unit2.h"
#include "layout/Unit3.h"

namespace e2e {

constexpr int kEditionIds[] = {layout::IDC_RBTN16BIT, layout::IDC_RBTN32BIT};
constexpr int kDriverIds[] = {layout::IDC_RBDRV1, layout::IDC_RBDRV2, layout::IDC_RBDRV3};
constexpr int kColourIds[] = {layout::IDC_RBC256, layout::IDC_RBC32K, layout::IDC_RBC16M};

// The face every window asks for, and its character height at the display's dpi.
using layout_check::kFontFace;
inline int FontHeight() { return layout_check::FontHeight(ExpectedDpi()); }

// The checked option of each group, in the order edition, driver, colours; 0 for a group
// with none, -1 for one with several.
using Selection = std::array<int, 3>;
using ColourFlags = std::array<bool, 3>;  // 256, 32 768, 16 millions

class ProgramTest : public ::testing::Test {
 protected:
  HWND Item(int id) const { return Control(main, id); }
  Selection Selected() const;
  ColourFlags EnabledColours() const;
  // Picks an option as a person would: once it can be picked, then until it shows as picked.
  void Choose(int id) const;
  // Shows a secondary window with its button and waits until it is in front.
  HWND Open(int buttonId, const wchar_t* className) const;

  Program program;
  HWND main = program.Main();
};

// What the start-up choice (16-bit, Windows Standard, 256 colours) writes into a new file, and
// the box that confirms it; expected::kWriteFailed is the box that answers any failed write.
extern const std::string kStartupFile;
extern const std::wstring kStartupConfirmation;

// Sections of other programs, at least this many bytes of them, to make large files of.
std::string OtherSections(size_t bytes, const std::string& prefix);

// The box's title, text and single OK button, and that it holds the program while it is up.
void ExpectMessageBox(const Program& program, HWND box, const std::wstring& title, const std::wstring& text);

}  // namespace e2e

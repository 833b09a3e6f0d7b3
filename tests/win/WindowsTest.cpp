// The three windows as built: frames, sizes and places, hints, the taskbar window, and how the
// secondary windows come and go.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <map>
#include <string>

#include "../shared/ExpectedVersion.h"
#include "Support.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"
#include "win/Timer.h"

using namespace testing_support;

namespace {

class Windows : public ::testing::Test {
 protected:
  // Made again by some tests: the application is always reached through the program of the moment.
  win::TApplication& app() const { return program->app; }
  // GoogleTest builds a new fixture for each test, so a test starts with a new program and forms
  // in their starting state.
  std::unique_ptr<Program> program = std::make_unique<Program>();
};

LONG_PTR Style(HWND w) { return GetWindowLongPtrW(w, GWL_STYLE); }
LONG_PTR ExStyle(HWND w) { return GetWindowLongPtrW(w, GWL_EXSTYLE); }

// A client rectangle starts at 0,0, so its right and bottom are the width and height.
SIZE ClientSize(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  return SIZE{r.right, r.bottom};
}

TEST_F(Windows, FramesSizesAndPlacesAreAsDesigned) {
  // Sizes and places as designed, at the 96 dpi these tests run at (DpiTest changes it).
  ASSERT_EQ(FormPrincipal->Dpi(), 96u);
  struct Case {
    win::TForm* form;
    const wchar_t* caption;
    int width, height;
    bool dialogFrame;
  };
  // Case keeps only a pointer to the caption, so this string has to outlive the loop.
  const std::wstring mainCaption = L"Tarvelle - Version " + expected::WideVersion() + L" (ZLV)";
  for (const Case& c : {Case{FormPrincipal, mainCaption.c_str(), 430, 437, false},
                        Case{FormAide, L"Aide sur le programme", 362, 398, true},
                        Case{FormAbout, L"A propos de...", 203, 348, true}}) {
    HWND h = c.form->Handle();
    wchar_t caption[64];
    GetWindowTextW(h, caption, 64);
    EXPECT_STREQ(caption, c.caption);
    const SIZE size = ClientSize(h);
    EXPECT_EQ(size.cx, c.width) << caption;
    EXPECT_EQ(size.cy, c.height) << caption;
    EXPECT_FALSE(Style(h) & (WS_THICKFRAME | WS_MAXIMIZEBOX)) << caption;
    EXPECT_TRUE(Style(h) & WS_SYSMENU) << caption;
    // The masked style is a bit value, so != 0 turns it into a bool that can be compared with
    // dialogFrame. The main window must have a minimise box and no dialog frame, the two others
    // the reverse.
    EXPECT_EQ((Style(h) & WS_MINIMIZEBOX) != 0, !c.dialogFrame) << caption;
    EXPECT_EQ((ExStyle(h) & WS_EX_DLGMODALFRAME) != 0, c.dialogFrame) << caption;
    // Owned by the taskbar window, so only that one has a taskbar button.
    EXPECT_EQ(GetWindow(h, GW_OWNER), app().Handle());
  }
  // GetWindowRect gives the outer frame in screen coordinates, unlike the client sizes checked
  // above.
  RECT r;
  GetWindowRect(FormAide->Handle(), &r);
  EXPECT_EQ(r.left, 129);
  EXPECT_EQ(r.top, 20);
  GetWindowRect(FormAbout->Handle(), &r);
  EXPECT_EQ(r.left, 570);
  EXPECT_EQ(r.top, 140);
  GetWindowRect(FormPrincipal->Handle(), &r);
  // Halving drops the odd pixel, hence the tolerance of 1. On a screen 1024 wide, a window 437
  // wide placed at 293 ends at 730; its middle comes out as 511 against 512.
  EXPECT_NEAR((r.left + r.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
  EXPECT_NEAR((r.top + r.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
}

TEST_F(Windows, OnlyTheMainWindowShowsAtStartAndTheTaskbarCarriesTheTitle) {
  EXPECT_TRUE(FormPrincipal->Visible());
  EXPECT_FALSE(FormAide->Visible());
  EXPECT_FALSE(FormAbout->Visible());
  wchar_t title[32];
  GetWindowTextW(app().Handle(), title, 32);
  EXPECT_EQ(title, L"Tarvelle " + expected::WideVersion());
  EXPECT_EQ(GetWindow(app().Handle(), GW_OWNER), nullptr);
  EXPECT_EQ(GetFocus(), FormPrincipal->BtnConf.Handle());
}

// The About window's line and the manifest say the same version as the title, all of them
// version.h's.
TEST_F(Windows, TheVersionShownIsTheOneOfVersionH) {
  EXPECT_EQ(FormAbout->LblAbout2.Caption(), L"Version " + expected::WideVersion() + L" (ZLV) pour Windows 32 bits");
  // These tests are built with the program's resources, the 64-bit manifest among them.
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(found, nullptr);
  const char* bytes = static_cast<const char*>(LockResource(LoadResource(nullptr, found)));
  // Resource data has no terminating zero, so the string is built with the resource's size.
  const std::string manifest(bytes, SizeofResource(nullptr, found));
  EXPECT_NE(manifest.find("name=\"Tarvelle.Tarvelle\" version=\"" + expected::FullVersion() + "\" processorArchitecture=\"amd64\""),
            std::string::npos)
      << manifest;
}

TEST_F(Windows, HintsBelongToTheButtonsAndFieldsOnly) {
  TFormPrincipal& f = *FormPrincipal;
  // Keyed by window handle, so the order in which the tooltip lists its tools does not matter.
  const std::map<HWND, std::wstring> expected = {
      {f.EditOptions1.Handle(),
       L"Emplacement dans lequel créer le fichier. Ce doit être normalement votre répertoire Windows."},
      {f.EditOptions2.Handle(),
       L"Nom à donner au fichier de configuration. Il doit normalement s'appeler Zelva, le programme ajoutera "
       L"l'extension .ini pour vous."},
      {f.BtnDefaut.Handle(), L"Ce bouton permet de restaurer les options par défaut."},
      {f.BtnConf.Handle(), L"Cliquez ici pour configurer le gestionnaire avec les options sélectionnées."},
      {f.BtnAide.Handle(), L"Affiche l'aide sur ce programme."},
      {f.BtnAbout.Handle(),
       L"Affiche des informations sur le programme : nom, auteur et numéro de version."},
      {f.BtnQuitter.Handle(), L"Ferme la fenêtre du programme."},
  };
  HWND tip = f.ToolTip();
  ASSERT_TRUE(tip);
  const int count = static_cast<int>(SendMessageW(tip, TTM_GETTOOLCOUNT, 0, 0));
  // Checked apart from the texts: two tools registered for one control would fall on the same key
  // in found and go unnoticed there.
  EXPECT_EQ(count, static_cast<int>(expected.size()));
  std::map<HWND, std::wstring> found;
  for (int i = 0; i < count; ++i) {
    // TTM_ENUMTOOLSW is not told the buffer's length, so the buffer must be larger than the
    // longest hint.
    wchar_t text[512] = {};
    TOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.lpszText = text;
    ASSERT_TRUE(SendMessageW(tip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&ti)));
    // uId is read as the control's handle, which holds for tools registered by window rather than
    // by rectangle.
    found[reinterpret_cast<HWND>(ti.uId)] = text;
  }
  EXPECT_EQ(found, expected);
  EXPECT_EQ(FormAide->ToolTip() ? SendMessageW(FormAide->ToolTip(), TTM_GETTOOLCOUNT, 0, 0) : 0, 0);
}

TEST_F(Windows, SecondaryWindowsOpenOnceAndHideAgain) {
  // Help is asked for twice, and the count below shows that the second click opens no second
  // window.
  FormPrincipal->BtnAide.Click();
  FormPrincipal->BtnAide.Click();
  FormPrincipal->BtnAbout.Click();
  EXPECT_TRUE(FormAide->Visible());
  EXPECT_TRUE(FormAbout->Visible());
  int helpWindows = 0;
  // Each call resumes after the window found last, which walks the top-level windows of this
  // class. Hidden ones are passed over in the count.
  for (HWND w = FindWindowExW(nullptr, nullptr, L"TFormAide", nullptr); w;
       w = FindWindowExW(nullptr, w, L"TFormAide", nullptr))
    helpWindows += IsWindowVisible(w) ? 1 : 0;
  EXPECT_EQ(helpWindows, 1);

  FormAide->BtnFermer.Click();
  EXPECT_FALSE(FormAide->Visible());
  EXPECT_TRUE(FormAbout->Visible()) << "dismissing one window closed the other";
  EXPECT_EQ(GetForegroundWindow(), FormPrincipal->Handle());
  FormAbout->BtnOK.Click();
  EXPECT_FALSE(FormAbout->Visible());

  // The close box of a secondary window only hides it; the program goes on.
  FormAide->Show();
  // Sent, not posted, so the window has dealt with the close before the checks that follow.
  SendMessageW(FormAide->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_FALSE(FormAide->Visible());
  EXPECT_TRUE(IsWindow(FormAide->Handle()));
  EXPECT_FALSE(app().Terminated());
}

TEST_F(Windows, QuittingEndsTheProgramWithEveryWindow) {
  struct Way {
    const char* name;
    std::function<void()> act;
  };
  for (const Way& way : {Way{"Quitter", [] { FormPrincipal->BtnQuitter.Click(); }},
                         Way{"Escape", [] {
                               // IsDialogMessageW turns Escape into an IDCANCEL command for the
                               // form. The message is handed to it directly, so no message loop
                               // has to run.
                               MSG esc{FormPrincipal->BtnConf.Handle(), WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
                               IsDialogMessageW(FormPrincipal->Handle(), &esc);
                             }},
                         Way{"close box", [] { SendMessageW(FormPrincipal->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0); }}}) {
    SCOPED_TRACE(way.name);
    // The old program goes first. Assigning alone would build the new one while the old still
    // lived, with both sharing the global form pointers.
    program.reset();
    program = std::make_unique<Program>();
    // Both secondary windows are opened first, otherwise finding them hidden afterwards would
    // prove nothing.
    FormAide->Show();
    FormAbout->Show();
    way.act();
    EXPECT_TRUE(app().Terminated());
    EXPECT_FALSE(FormPrincipal->Visible());
    EXPECT_FALSE(FormAide->Visible());
    EXPECT_FALSE(FormAbout->Visible());
  }
}

TEST_F(Windows, MinimisingHidesTheProgramUntilItIsShownAgain) {
  FormAide->Show();
  // Minimising the main form must make the taskbar window iconic and hide the form itself; Show
  // has to undo both.
  SendMessageW(FormPrincipal->Handle(), WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(IsIconic(app().Handle()));
  EXPECT_FALSE(IsWindowVisible(FormPrincipal->Handle()));
  FormPrincipal->Show();
  EXPECT_FALSE(IsIconic(app().Handle()));
  EXPECT_TRUE(IsWindowVisible(FormPrincipal->Handle()));
}

// Gives an empty string when the clipboard holds no Unicode text, and a marker when it cannot be
// opened, so a failed comparison tells the two apart.
std::wstring ClipboardText() {
  std::wstring text;
  if (!OpenClipboard(nullptr)) return L"<clipboard busy>";
  if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
    if (const auto* chars = static_cast<const wchar_t*>(GlobalLock(data))) {
      // Copied while locked: the memory belongs to the clipboard and is neither kept nor freed
      // here.
      text = chars;
      GlobalUnlock(data);
    }
  }
  CloseClipboard();
  return text;
}

// The box's keys, each pressed through its own message loop: Ctrl+C on its button copies its
// title, text and button as the system's box does; Enter and Escape each press its OK. The
// button has the focus, its caption is "OK" and it is the box's only button.
TEST_F(Windows, TheBoxCopiesWithCtrlCAndEnterAndEscapePressItsOk) {
  const std::wstring rule = L"---------------------------\r\n";
  for (const WPARAM key : {VK_RETURN, VK_ESCAPE}) {
    SCOPED_TRACE(key == VK_RETURN ? "Enter" : "Escape");
    HWND shown = nullptr;
    BoxWatch watch([&](const BoxWatch::Box& box) {
      if (!shown) shown = box.window;
    });
    std::wstring copied, caption;
    HWND focus = nullptr, ok = nullptr;
    // -1 means the key is not yet pressed; from 0 up it counts the timer ticks since.
    int buttons = 0, ticksAfterKey = -1;
    // MessageDlg does not return until the box closes, so the timer does the work from inside the
    // box's own message loop.
    win::TTimer step;
    step.SetInterval(10);
    step.OnTimer = [&](win::TObject*) {
      if (!shown) return;
      if (ticksAfterKey >= 0) {
        // Still up long after the key: closed here, so that the test ends, and failed below.
        if (++ticksAfterKey == 300) PostMessageW(shown, WM_COMMAND, IDOK, 0);
        return;
      }
      ok = GetDlgItem(shown, IDOK);
      focus = GetFocus();
      caption = TextOf(ok);
      for (HWND child = GetWindow(shown, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        wchar_t name[16] = L"";
        GetClassNameW(child, name, 16);
        buttons += std::wstring(name) == L"Button";
      }
      // The high bit, 0x80, marks a key as down in this thread's key state. Ctrl+C is sent rather
      // than posted so that it is handled while that state holds; the old value is put back before
      // the closing key.
      BYTE keys[256] = {};
      GetKeyboardState(keys);
      const BYTE control = keys[VK_CONTROL];
      keys[VK_CONTROL] = 0x80;
      SetKeyboardState(keys);
      SendMessageW(ok, WM_KEYDOWN, 'C', 0);
      keys[VK_CONTROL] = control;
      SetKeyboardState(keys);
      copied = ClipboardText();
      ticksAfterKey = 0;
      // Posted, so that the key passes through the box's message loop as a real one would.
      PostMessageW(ok, WM_KEYDOWN, key, 0);
    };
    win::MessageDlg(L"Texte de la bo\u00eete.", win::mtInformation);
    ASSERT_NE(shown, nullptr) << "no box seen";
    EXPECT_LT(ticksAfterKey, 300) << "the key did not close the box";
    EXPECT_TRUE(ok && focus == ok) << "the focus is not on OK";
    EXPECT_EQ(caption, L"OK");
    EXPECT_EQ(buttons, 1);
    // Title, text and button line each sit between rules, four rules in all, and three spaces
    // follow the button's caption.
    EXPECT_EQ(copied, rule + L"Information\r\n" + rule + L"Texte de la bo\u00eete.\r\n" + rule + L"OK   \r\n" + rule);
  }
}

}  // namespace

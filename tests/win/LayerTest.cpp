// The layer over Win32, in-process against real controls.
#include <gtest/gtest.h>

#include <stdexcept>

#include "Support.h"
#include "win/Forms.h"
#include "sys/Exception.h"

using namespace testing_support;
using namespace win;

namespace {

// The ids run on from 10, so IdEdit is 16 and IdButton 17. 0 must stay unused, because the layout
// gives 0 as the parent of whatever sits directly on the form.
enum { IdPanelA = 10, IdA1, IdA2, IdPanelB, IdB1, IdB2, IdEdit, IdButton };

// Two panels hold two radio buttons each, placed relative to their own panel, with the first of
// each selected. The tests below lean on these starting values: A1 and B1 checked, the captions as
// written, and "start" in the edit field.
constexpr LayoutItem kItems[] = {
    {IdButton, Kind::Button, 0, {8, 100, 80, 25}, L"&Go", L"Presses it", NoFlags, 0},
    {IdEdit, Kind::Edit, 0, {8, 70, 120, 21}, L"start", nullptr, NoFlags, 0},
    {IdPanelA, Kind::Panel, 0, {8, 8, 100, 50}, nullptr, nullptr, NoFlags, 0},
    {IdA1, Kind::RadioButton, IdPanelA, {0, 0, 90, 17}, L"A&1", nullptr, Selected, 0},
    {IdA2, Kind::RadioButton, IdPanelA, {0, 24, 90, 17}, L"A&2", nullptr, NoFlags, 0},
    {IdPanelB, Kind::Panel, 0, {120, 8, 100, 50}, nullptr, nullptr, NoFlags, 0},
    {IdB1, Kind::RadioButton, IdPanelB, {0, 0, 90, 17}, L"B&3", nullptr, Selected, 0},
    {IdB2, Kind::RadioButton, IdPanelB, {0, 24, 90, 17}, L"B&4", nullptr, NoFlags, 0},
};
constexpr FormLayout kLayout = MakeLayout(L"Layer test", 240, 140, Frame::Single, true, 0, 0, kItems);

class TTestForm : public TForm {
 public:
  // The control members are initialised before the constructor body runs, so each has been set up
  // on this form by the time Build() is called.
  TTestForm() : TForm(L"TTestForm", kLayout) { Build(); }
  TButton Button{*this, IdButton};
  TEdit Edit{*this, IdEdit};
  TPanel PanelA{*this, IdPanelA};
  TRadioButton A1{*this, IdA1};
  TRadioButton A2{*this, IdA2};
  TPanel PanelB{*this, IdPanelB};
  TRadioButton B1{*this, IdB1};
  TRadioButton B2{*this, IdB2};
};

// Asks the control itself for its check mark, so a test can compare it with what the layer's
// Checked() says.
bool Shown(HWND radio) { return SendMessageW(radio, BM_GETCHECK, 0, 0) == BST_CHECKED; }
// Reads the live window style, because the tab stop moves with the selection.
bool TabStop(HWND w) { return (GetWindowLongPtrW(w, GWL_STYLE) & WS_TABSTOP) != 0; }

class Layer : public ::testing::Test {
 protected:
  // CreateForm fills in the form pointer, so it has to come before the first use of form. Showing
  // the window lets the focus and keyboard tests work on visible controls.
  void SetUp() override {
    app.Initialize();
    app.CreateForm(form);
    form->Show();
  }
  TApplication app;
  TTestForm* form = nullptr;
};

// Each setter is given the value the layout already set. B1 is watched too, so a message that
// strays into the other container is caught.
TEST_F(Layer, SettersSendNothingWhenTheValueIsUnchanged) {
  MessageLog log;
  for (TControl* c : {static_cast<TControl*>(&form->A1), static_cast<TControl*>(&form->A2),
                      static_cast<TControl*>(&form->B1), static_cast<TControl*>(&form->Button)})
    log.Watch(c->Handle());
  form->A1.SetChecked(true);
  form->A2.SetChecked(false);
  form->A1.SetEnabled(true);
  form->A2.SetCaption(L"A&2");
  form->Button.SetCaption(L"&Go");
  // The streamed part is evaluated only when the expectation fails, so front() is never called on
  // an empty list.
  EXPECT_TRUE(log.Messages().empty()) << "first message: " << std::hex << log.Messages().front();

  // The same calls with new values do reach the controls.
  form->A2.SetCaption(L"other");
  form->A1.SetEnabled(false);
  form->A2.SetChecked(true);
  EXPECT_TRUE(log.Saw(WM_SETTEXT));
  EXPECT_TRUE(log.Saw(WM_ENABLE));
  EXPECT_TRUE(log.Saw(BM_SETCHECK));
}

TEST_F(Layer, EditTextIsNotSetAgainWhenUnchanged) {
  MessageLog log;
  log.Watch(form->Edit.Handle());
  form->Edit.SetText(L"start");
  EXPECT_FALSE(log.Saw(WM_SETTEXT));
  form->Edit.SetText(L"");
  EXPECT_TRUE(log.Saw(WM_SETTEXT));
  EXPECT_EQ(form->Edit.Text(), L"");
  // Neither trimmed nor limited.
  const std::wstring long_text(30000, L'x');
  // With the two spaces at each end this is 30004 characters, long enough to show a short fixed
  // buffer on the way in or out.
  form->Edit.SetText(L"  " + long_text + L"  ");
  EXPECT_EQ(form->Edit.Text(), L"  " + long_text + L"  ");
}

TEST_F(Layer, CheckingDeselectsOnlyWithinItsContainer) {
  // A1 is the one checked by the layout, so this must clear A1 in panel A and leave B1 in panel B
  // alone. Both the layer's record and the control's own mark are compared.
  form->A2.SetChecked(true);
  EXPECT_TRUE(form->A2.Checked());
  EXPECT_FALSE(form->A1.Checked());
  EXPECT_TRUE(Shown(form->A2.Handle()));
  EXPECT_FALSE(Shown(form->A1.Handle()));
  EXPECT_TRUE(form->B1.Checked());
  EXPECT_TRUE(Shown(form->B1.Handle()));
  // Only the selected option of a group is a tab stop.
  EXPECT_TRUE(TabStop(form->A2.Handle()));
  EXPECT_FALSE(TabStop(form->A1.Handle()));
}

TEST_F(Layer, DisabledOptionKeepsItsCheck) {
  form->A1.SetEnabled(false);
  EXPECT_FALSE(form->A1.Enabled());
  EXPECT_TRUE(form->A1.Checked());
  EXPECT_TRUE(Shown(form->A1.Handle()));
  // Selecting a disabled option works too: the rules never force one, but the layer allows it.
  form->A2.SetEnabled(false);
  form->A2.SetChecked(true);
  EXPECT_TRUE(Shown(form->A2.Handle()));
}

// Here the change starts in the control, not in SetChecked, so the layer has to pick it up from
// the messages the click causes.
TEST_F(Layer, UserClicksKeepTheSelectionInStepWithTheControls) {
  // A click as the button receives it, and the dialog manager's arrow and accelerator keys.
  SendMessageW(form->B2.Handle(), BM_CLICK, 0, 0);
  EXPECT_TRUE(form->B2.Checked());
  EXPECT_FALSE(form->B1.Checked());
  EXPECT_TRUE(form->A1.Checked()) << "a click in one container changed another";
  EXPECT_TRUE(TabStop(form->B2.Handle()));
  EXPECT_FALSE(TabStop(form->B1.Handle()));

  SetFocus(form->A1.Handle());
  // The key press is built by hand and given straight to the dialog manager, so no message loop
  // has to run. The focus moves to the next button of the group, and that selects it.
  MSG down{form->A1.Handle(), WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  EXPECT_TRUE(IsDialogMessageW(form->Handle(), &down));
  EXPECT_EQ(GetFocus(), form->A2.Handle());
  EXPECT_TRUE(form->A2.Checked());
  EXPECT_FALSE(form->A1.Checked());
  EXPECT_TRUE(form->B2.Checked());

  for (TRadioButton* r : {&form->A1, &form->A2, &form->B1, &form->B2})
    EXPECT_EQ(r->Checked(), Shown(r->Handle())) << r->Caption().c_str();
}

TEST_F(Layer, ArrowKeysStayWithinAGroup) {
  // A2 is the last button of panel A. The down arrow must therefore wrap round to A1 instead of
  // going on to B1, the next radio button in the layout.
  SetFocus(form->A2.Handle());
  form->A2.SetChecked(true);
  MSG down{form->A2.Handle(), WM_KEYDOWN, VK_DOWN, 0, 0, {}};
  IsDialogMessageW(form->Handle(), &down);
  EXPECT_EQ(GetFocus(), form->A1.Handle()) << "the arrow left the container";
  EXPECT_TRUE(form->B1.Checked());
}

TEST_F(Layer, ButtonClickRunsItsHandler) {
  int clicks = 0;
  TObject* sender = nullptr;
  form->Button.OnClick = [&](TObject* s) {
    ++clicks;
    sender = s;
  };
  form->Button.Click();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(sender, &form->Button);
}

// An exception must not leave a window procedure, so each one has to end as a single error box,
// whether it comes from the standard library or from the program's own class.
TEST_F(Layer, RaisedErrorsStopAtTheMessageBoundary) {
  BoxRecorder boxes;
  form->Button.OnClick = [](TObject*) { throw std::runtime_error("boom"); };
  form->Button.Click();
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(boxes.boxes[0].type, mtError);
  form->Button.OnClick = [](TObject*) { throw tarvelle::sys::Exception(L"Impossible d'écrire dans x"); };
  form->Button.Click();
  ASSERT_EQ(boxes.boxes.size(), 2u);
  EXPECT_EQ(boxes.boxes[1].text, L"Impossible d'écrire dans x");
  EXPECT_TRUE(IsWindow(form->Handle()));
}

TEST_F(Layer, TimerTicksContinually) {
  // Setting an interval is enough to start the timer. Five ticks show that it repeats, where a
  // one-shot timer would stop at one.
  TTimer timer;
  int ticks = 0;
  timer.OnTimer = [&](TObject*) { ++ticks; };
  timer.SetInterval(1);
  EXPECT_TRUE(PumpUntil([&] { return ticks >= 5; }));
  timer.SetEnabled(false);
  const int stopped = ticks;
  // The condition never holds, so this pumps messages up to its limit and gives a late tick the
  // chance to show itself.
  PumpUntil([] { return false; }, 100);
  EXPECT_EQ(ticks, stopped);
}

TEST_F(Layer, ClosingTheMainWindowEndsTheApplication) {
  EXPECT_FALSE(app.Terminated());
  // No message loop is running, so Terminated() must already be true when Close() returns.
  form->Close();
  EXPECT_TRUE(app.Terminated());
  EXPECT_FALSE(form->Visible());
}

}  // namespace

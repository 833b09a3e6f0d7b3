// The rule pass, worked through clicks: after each pick only the colours the edition and
// driver allow stay enabled, and a forced colour is selected.
#include "Steps.h"

namespace e2e {
namespace {

using namespace layout;

constexpr bool on = true, off = false;

struct Step {
  int click;
  const wchar_t* firstDriver;  // RBDrv1's caption after the pass
  Selection selected;
  ColourFlags enabled;
};

// Every step changes something that shows, so waiting for its state proves the pass ran.
// clang-format off
const Step kSteps[] = {
  {IDC_RBTN32BIT, L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC256}, {on,  on,  on }},
  {IDC_RBC16M,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC16M}, {on,  on,  on }},
  {IDC_RBDRV3,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV3, IDC_RBC256}, {on,  off, off}},
  {IDC_RBDRV2,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC256}, {on,  on,  on }},
  {IDC_RBC32K,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC32K}, {on,  on,  on }},
  {IDC_RBDRV1,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV1, IDC_RBC256}, {on,  off, off}},
  {IDC_RBTN16BIT, L"Zelvane",    {IDC_RBTN16BIT, IDC_RBDRV1, IDC_RBC32K}, {off, on,  off}},
  {IDC_RBDRV3,    L"Zelvane",    {IDC_RBTN16BIT, IDC_RBDRV3, IDC_RBC256}, {on,  off, off}},
  {IDC_RBDRV1,    L"Zelvane",    {IDC_RBTN16BIT, IDC_RBDRV1, IDC_RBC32K}, {off, on,  off}},
  {IDC_RBDRV2,    L"Zelvane",    {IDC_RBTN16BIT, IDC_RBDRV2, IDC_RBC256}, {on,  off, off}},
  {IDC_RBTN32BIT, L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC256}, {on,  on,  on }},
  {IDC_RBC16M,    L"DirectDraw", {IDC_RBTN32BIT, IDC_RBDRV2, IDC_RBC16M}, {on,  on,  on }},
  // Back to 16 bits: the standard driver allows 256 colours only there.
  {IDC_RBTN16BIT, L"Zelvane",    {IDC_RBTN16BIT, IDC_RBDRV2, IDC_RBC256}, {on,  off, off}},
};
// clang-format on

using Rules = ProgramTest;

TEST_F(Rules, EachPickLeavesOnlyCompatibleColours) {
  HWND firstDriver = Item(IDC_RBDRV1);
  int number = 0;
  for (const Step& step : kSteps) {
    SCOPED_TRACE("step " + std::to_string(++number));
    ASSERT_NO_FATAL_FAILURE(Choose(step.click));
    WaitUntil([&] {
      return Text(firstDriver) == step.firstDriver && Selected() == step.selected && EnabledColours() == step.enabled;
    });
    EXPECT_EQ(Text(firstDriver), step.firstDriver);
    EXPECT_EQ(Selected(), step.selected);
    EXPECT_EQ(EnabledColours(), step.enabled);
  }
}

}  // namespace
}  // namespace e2e

/*
 * Answers from a constant table with one row for each pairing of the two editions and three
 * drivers aliased here. The returned reference points into that table, so it stays valid for the
 * whole run. In a row that forces a colour, that colour is the only one enabled.
 */
#include "config/Rules.h"

#include "config/Failure.h"

namespace tarvelle {
namespace {

constexpr bool on = true, off = false;
constexpr auto E16 = Edition::Bits16, E32 = Edition::Bits32;
constexpr auto Drv1 = Driver::First, Drv2 = Driver::Standard, Drv3 = Driver::WinG;

// clang-format off
constexpr ColourRule kRules[] = {
  // edition driver  RBDrv1 caption   256  32768 16M    forced colour
  {E16,     Drv1,   L"Zelvane",      {off, on,   off}, true,  Colours::C32K},
  {E16,     Drv2,   L"Zelvane",      {on,  off,  off}, true,  Colours::C256},
  {E16,     Drv3,   L"Zelvane",      {on,  off,  off}, true,  Colours::C256},
  {E32,     Drv1,   L"DirectDraw",   {on,  off,  off}, true,  Colours::C256},
  {E32,     Drv2,   L"DirectDraw",   {on,  on,   on }, false, Colours::C256},
  {E32,     Drv3,   L"DirectDraw",   {on,  off,  off}, true,  Colours::C256},
};
// clang-format on

}  // namespace

const ColourRule& RuleFor(Edition edition, Driver driver) {
  for (const ColourRule& rule : kRules)
    if (rule.edition == edition && rule.driver == driver) return rule;
  // Reached only for a pairing without a row, so a new edition or driver needs its rows first.
  throw Failure("no colour rule");
}

}  // namespace tarvelle

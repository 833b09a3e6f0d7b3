// What the rule pass must leave for each edition and driver, written out independently of the
// program's rule table so the tests can hold that table to it.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <stdexcept>

#include "config/Options.h"

namespace expected {

struct Rule {
  tarvelle::Edition edition;
  tarvelle::Driver driver;
  const wchar_t* caption;          // of the first driver option
  std::array<bool, 3> enabled;     // 256, 32 768, 16 million
  std::optional<tarvelle::Colours> forced;  // none: the user's colour stays
};

inline const Rule kRules[] = {
    {tarvelle::Edition::Bits16, tarvelle::Driver::First, L"Zelvane", {false, true, false}, tarvelle::Colours::C32K},
    {tarvelle::Edition::Bits16, tarvelle::Driver::Standard, L"Zelvane", {true, false, false}, tarvelle::Colours::C256},
    {tarvelle::Edition::Bits16, tarvelle::Driver::WinG, L"Zelvane", {true, false, false}, tarvelle::Colours::C256},
    {tarvelle::Edition::Bits32, tarvelle::Driver::First, L"DirectDraw", {true, false, false}, tarvelle::Colours::C256},
    {tarvelle::Edition::Bits32, tarvelle::Driver::Standard, L"DirectDraw", {true, true, true}, std::nullopt},
    {tarvelle::Edition::Bits32, tarvelle::Driver::WinG, L"DirectDraw", {true, false, false}, tarvelle::Colours::C256},
};

// A choice the table lacks fails the test that asked, also where a handler would swallow the
// exception, as the timer's does.
inline const Rule& RuleFor(tarvelle::Edition edition, tarvelle::Driver driver) {
  for (const Rule& r : kRules)
    if (r.edition == edition && r.driver == driver) return r;
  ADD_FAILURE() << "no expected rule for edition " << static_cast<int>(edition) << ", driver "
                << static_cast<int>(driver);
  throw std::out_of_range("no expected rule for this edition and driver");
}

}  // namespace expected

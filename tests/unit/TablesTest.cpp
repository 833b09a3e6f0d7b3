// The rule and write tables, checked through what they produce: the file a press leaves behind
// and the state a rule pass leads to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/ProfileText.h"
#include "config/Rules.h"
#include "config/Writes.h"
#include "../shared/ExpectedRules.h"
#include "../shared/ExpectedWrites.h"

using namespace tarvelle;

namespace {

// Copies unit for unit up to the terminator and converts nothing, which is enough where a wchar_t
// holds one UTF-16 unit, as on Windows, and for ASCII text anywhere.
std::u16string U16(const wchar_t* s) { return std::u16string(s, s + std::char_traits<wchar_t>::length(s)); }

// Feeds the text each SetKey returns into the next, so the order of c.writes decides the order in
// which new keys appear; the caller's own string is untouched, as `file` is a copy.
std::string Apply(std::string file, const Configuration& c) {
  for (const KeyValue& w : c.writes) file = text::SetKey(file, U16(kSection), U16(w.key), U16(w.value));
  return file;
}

TEST(WriteTable, EachChoiceWritesItsKeysInOrderAndSaysSo) {
  for (const expected::Write& row : expected::kWrites) {
    const Configuration& c = ConfigurationFor(row.edition, row.driver, row.colours);
    // Starting from an empty text, the comparison covers the section line, the key order and the
    // line ends as well as the values.
    EXPECT_EQ(Apply("", c), row.file) << row.file;
    EXPECT_EQ(std::wstring(c.message), expected::Confirmation(row));
  }
}

TEST(WriteTable, ColoursCountOnlyForThe32BitStandardDriver) {
  for (Edition e : kEditions)
    for (Driver d : kDrivers) {
      const bool matters = e == Edition::Bits32 && d == Driver::Standard;
      const std::string first = Apply("", ConfigurationFor(e, d, Colours::C256));
      for (Colours c : kColours) {
        // The one pair where colours matter is skipped here, and the comparison after the loops
        // shows that there C32K and C16M leave different files.
        if (matters) continue;
        EXPECT_EQ(Apply("", ConfigurationFor(e, d, c)), first);
      }
    }
  EXPECT_NE(Apply("", ConfigurationFor(Edition::Bits32, Driver::Standard, Colours::C32K)),
            Apply("", ConfigurationFor(Edition::Bits32, Driver::Standard, Colours::C16M)));
}

TEST(WriteTable, SwitchingEditionKeepsTheFirstKeyOrderWithNewValues) {
  std::string file = Apply("", ConfigurationFor(Edition::Bits32, Driver::WinG, Colours::C256));
  file = Apply(file, ConfigurationFor(Edition::Bits16, Driver::Standard, Colours::C256));
  EXPECT_EQ(file, "[setup]\r\nwm=134\r\ngrmode=1\r\ngrmf=4\r\n");
  // Writing the same choice a second time must give back the same bytes: no key is repeated or
  // moved.
  EXPECT_EQ(Apply(file, ConfigurationFor(Edition::Bits16, Driver::Standard, Colours::C256)), file);
}

using Values = std::optional<std::wstring>[3];

// The file a row leaves, read back as the reader sees it.
void ReadBack(const std::string& file, Values& values) {
  // Slot k belongs to kConfigurationKeys[k]. A missing key becomes nullopt, while a key with
  // nothing after its "=" would have to stay an empty string, since the lookup is tested with
  // both.
  for (std::size_t k = 0; k < 3; ++k) {
    const std::optional<std::u16string> v = text::GetKey(file, U16(kSection), U16(kConfigurationKeys[k]));
    values[k] = v ? std::optional<std::wstring>(std::wstring(v->begin(), v->end())) : std::nullopt;
  }
}

TEST(WriteTable, WhatEachRowWritesNamesThatRowAlone) {
  // Pins the order of the keys, because the lookup takes its values by position: {6, 2, 4} and {6,
  // 4, 2} are different questions.
  EXPECT_EQ(std::vector<std::wstring>(std::begin(kConfigurationKeys), std::end(kConfigurationKeys)),
            (std::vector<std::wstring>{L"wm", L"grmode", L"grmf"}));
  for (const expected::Write& row : expected::kWrites) {
    SCOPED_TRACE(row.file);
    Values values;
    ReadBack(row.file, values);
    const Configuration* found = ConfigurationWithValues(values);
    ASSERT_NE(found, nullptr);
    // Compares addresses, not contents: the lookup has to return the very object ConfigurationFor
    // refers to. Were two such objects to write the same three values, the lookup could name only
    // one, and a row for the other would fail here.
    EXPECT_EQ(found, &ConfigurationFor(row.edition, row.driver, row.colours));
    EXPECT_EQ(std::wstring(found->message), expected::Confirmation(row));
  }
}

TEST(WriteTable, ValuesOfNoRowNameNone) {
  const std::optional<std::wstring> none;
  const struct {
    const char* name;
    std::optional<std::wstring> values[3];  // wm, grmode, grmf
  } cases[] = {
      {"UnknownColourValue", {L"6", L"2", L"5"}},
      {"EditionsMixed", {L"6", L"0", L"4"}},
      {"SixteenBitWithAColour", {L"134", L"1", L"3"}},
      {"KeyMissing", {L"6", L"2", none}},
      {"AllMissing", {none, none, none}},
      {"EmptyValue", {L"134", L"1", L""}},
      {"NumberSpelledOtherwise", {L"0134", L"1", L"4"}},
      {"BlanksArePartOfTheValue", {L"6 ", L"2", L"4"}},
      {"KeysTakenInTheirOwnOrder", {L"6", L"4", L"2"}},
  };
  // Values must match as exact strings: "0134" is not taken for "134", nor "6 " for "6", and a
  // single missing key is enough for no match.
  for (const auto& c : cases) EXPECT_EQ(ConfigurationWithValues(c.values), nullptr) << c.name;
}

TEST(RuleTable, ForcedColourIsAlwaysOneItEnables) {
  for (Edition e : kEditions)
    for (Driver d : kDrivers) {
      const ColourRule& r = RuleFor(e, d);
      if (r.forces) {
        // `forced` is read only when `forces` is set; a forced colour that was disabled would be a
        // selection the user could not have made.
        EXPECT_TRUE(r.enabled[Index(r.forced)]);
        // Forcing leaves nothing else to choose.
        for (Colours c : kColours) {
          if (c != r.forced) {
            EXPECT_FALSE(r.enabled[Index(c)]);
          }
        }
      }
    }
}

TEST(RuleTable, OnlyThe32BitStandardDriverLeavesTheChoiceOpen) {
  for (Edition e : kEditions)
    for (Driver d : kDrivers) {
      const ColourRule& r = RuleFor(e, d);
      const bool open = e == Edition::Bits32 && d == Driver::Standard;
      // Checks both directions: the 32-bit standard pair must not force a colour, and every other
      // pair must.
      EXPECT_EQ(!r.forces, open);
      if (open) {
        for (Colours c : kColours) EXPECT_TRUE(r.enabled[Index(c)]);
      }
      EXPECT_STREQ(r.firstDriverCaption, e == Edition::Bits16 ? L"Zelvane" : L"DirectDraw");
    }
  EXPECT_EQ(RuleFor(Edition::Bits16, Driver::First).forced, Colours::C32K);
}

TEST(RuleTable, HoldsEveryRowOfTheInvariant) {
  for (const expected::Rule& want : expected::kRules) {
    const ColourRule& r = RuleFor(want.edition, want.driver);
    SCOPED_TRACE(testing::Message() << "edition " << int(want.edition) << ", driver " << int(want.driver));
    EXPECT_STREQ(r.firstDriverCaption, want.caption);
    // The outer parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::array<bool, 3>{r.enabled[0], r.enabled[1], r.enabled[2]}), want.enabled);
    EXPECT_EQ(r.forces, want.forced.has_value());
    if (want.forced) {
      EXPECT_EQ(r.forced, *want.forced);
    }
  }
}

}  // namespace

/*
 * Pins down how keys are written to and read from the text of an ini file, held in memory as the
 * file's raw bytes, while names and values are passed as UTF-16. Tables of named cases feed
 * parameterized tests: a write is compared with the whole expected file, so a stray change
 * elsewhere shows too, and a read with the value or its absence. The layout tables serve twice,
 * since setting several keys at once is checked on the same files against setting them one by one.
 * The last test joins both sides by reading back what was written.
 */
#include "config/ProfileText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "../shared/Utf16File.h"

using namespace std::string_literals;
using tarvelle::text::GetKey;
using tarvelle::text::HasSection;
using tarvelle::text::SetKey;

namespace {

// GoogleTest appends this to the test's name, as in
// "Utf16/SetKeyLayout.WritesLikeWindows/MarkOnly". It accepts only letters, digits and underscores
// there, and no name twice in one table, so a new case's name must keep to that. Works for any
// case type with a `name`.
template <class Case>
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  return info.param.name;
}

// Every case writes wm=134 into [setup]: only the file around it varies.
struct LayoutCase {
  const char* name;
  // Raw bytes, which may include NUL: such a case needs the "..."s literal, or the text would end
  // at the first NUL.
  std::string before;
  std::string after;
};

class SetKeyLayout : public testing::TestWithParam<LayoutCase> {};

TEST_P(SetKeyLayout, WritesLikeWindows) {
  EXPECT_EQ(SetKey(GetParam().before, u"setup", u"wm", u"134"), GetParam().after);
}

// A missing section goes at the very end. A CRLF comes first unless the file is empty or already
// ends in LF; a lone CR is not enough, hence "a=1\r\r\n". The three bytes of a UTF-8 mark keep the
// first line from being a header, so a second [setup] is added.
const LayoutCase kNewFiles[] = {
    {"EmptyFile", "", "[setup]\r\nwm=134\r\n"},
    {"MissingSectionAfterFinalNewline", "[other]\r\na=1\r\n", "[other]\r\na=1\r\n[setup]\r\nwm=134\r\n"},
    {"MissingSectionWithoutFinalNewline", "[other]\r\na=1", "[other]\r\na=1\r\n[setup]\r\nwm=134\r\n"},
    {"MissingSectionAfterLoneCr", "a=1\r", "a=1\r\r\n[setup]\r\nwm=134\r\n"},
    {"SimilarNamesDoNotMatch", "[setup2]\r\nwm=1\r\n", "[setup2]\r\nwm=1\r\n[setup]\r\nwm=134\r\n"},
    {"Utf8MarkIsPlainText", "\xEF\xBB\xBF[setup]\r\nwm=1\r\n",
     "\xEF\xBB\xBF[setup]\r\nwm=1\r\n[setup]\r\nwm=134\r\n"},
};
INSTANTIATE_TEST_SUITE_P(NewSection, SetKeyLayout, testing::ValuesIn(kNewFiles), CaseName<LayoutCase>);

// Everything up to and including the first "=" stays, and what follows up to the line end is
// replaced: "  WM \t=  1" becomes "  WM \t=134". The line keeps its own ending, CR, LF or CRLF;
// only an unterminated last line gains a CRLF. The first match in the first matching section is
// the one changed.
const LayoutCase kReplacements[] = {
    {"OtherCaseAndSpacingKept", "[setup]\r\n  WM \t=  1\r\ngrmf=4\r\n", "[setup]\r\n  WM \t=134\r\ngrmf=4\r\n"},
    {"LfLineEndKept", "[setup]\nwm=1\nx=2\n", "[setup]\nwm=134\nx=2\n"},
    {"CrLineEndKept", "[setup]\rwm=1\rx=2\r", "[setup]\rwm=134\rx=2\r"},
    {"UnterminatedLastLine", "[setup]\r\nwm=1", "[setup]\r\nwm=134\r\n"},
    {"RestAfterFirstEqualsReplaced", "[setup]\r\nwm=a=b\r\n", "[setup]\r\nwm=134\r\n"},
    {"FirstOfTwoSetupSections", "[setup]\r\nwm=1\r\n[setup]\r\nwm=2\r\n", "[setup]\r\nwm=134\r\n[setup]\r\nwm=2\r\n"},
    {"FirstOfTwoEqualKeys", "[setup]\r\nwm=1\r\nwm=2\r\n", "[setup]\r\nwm=134\r\nwm=2\r\n"},
    {"HeaderWithTextAfterAndSpacesInside", "[ SetUp ] old\r\nwm=1\r\n", "[ SetUp ] old\r\nwm=134\r\n"},
    {"HeaderWithoutClosingBracket", "[setup\r\nwm=1\r\n", "[setup\r\nwm=134\r\n"},
    {"NulBytesAreText", "a\0b\r\n[setup]\r\nwm=1\0z\r\nk=\0\r\n"s, "a\0b\r\n[setup]\r\nwm=134\r\nk=\0\r\n"s},
    {"HighBytesKept", "[setup]\r\nname=\xE9\x80\xFF\r\nwm=1\r\n", "[setup]\r\nname=\xE9\x80\xFF\r\nwm=134\r\n"},
    {"KeyInOtherSectionLeftAlone", "wm=0\r\n[a]\r\nwm=1\r\n[setup]\r\nwm=2\r\n[b]\r\nwm=3\r\n",
     "wm=0\r\n[a]\r\nwm=1\r\n[setup]\r\nwm=134\r\n[b]\r\nwm=3\r\n"},
};
INSTANTIATE_TEST_SUITE_P(ExistingKey, SetKeyLayout, testing::ValuesIn(kReplacements), CaseName<LayoutCase>);

// A new key goes right after the section's last line that has an "=" and is no comment, or right
// after the header if there is none. So in LineWithoutEqualsIsNoKey it lands between "grmf=4" and
// the bare "wm". The new line ends in CRLF even where the file uses LF or CR alone.
const LayoutCase kInsertions[] = {
    {"BeforeTrailingComment", "[setup]\r\ngrmf=4\r\n; note\r\n\r\n[b]\r\nwm=9\r\n",
     "[setup]\r\ngrmf=4\r\nwm=134\r\n; note\r\n\r\n[b]\r\nwm=9\r\n"},
    {"BeforeNextSection", "[setup]\r\ngrmf=4\r\n[b]\r\na=1\r\n", "[setup]\r\ngrmf=4\r\nwm=134\r\n[b]\r\na=1\r\n"},
    {"AfterUnterminatedLastKey", "[setup]\r\ngrmf=4", "[setup]\r\ngrmf=4\r\nwm=134\r\n"},
    {"HeaderOnlyTerminated", "[setup]\r\n\r\n[b]\r\n", "[setup]\r\nwm=134\r\n\r\n[b]\r\n"},
    {"HeaderOnlyUnterminated", "[setup]", "[setup]\r\nwm=134\r\n"},
    {"LookalikeCommentsNeverMatch", "[setup]\r\n;wm=1\r\n  ;wm=2\r\n", "[setup]\r\nwm=134\r\n;wm=1\r\n  ;wm=2\r\n"},
    {"LineWithoutEqualsIsNoKey", "[setup]\r\ngrmf=4\r\nwm\r\n", "[setup]\r\ngrmf=4\r\nwm=134\r\nwm\r\n"},
    {"LongerKeyDoesNotMatch", "[setup]\r\nwmx=1\r\n", "[setup]\r\nwmx=1\r\nwm=134\r\n"},
    {"LfOnlyLinesKept", "; top\n[setup]\ngrmf=4\n\n[b]\nc=2\n", "; top\n[setup]\ngrmf=4\nwm=134\r\n\n[b]\nc=2\n"},
    {"CrOnlyLinesKept", "[setup]\rgrmf=4\r;x\r", "[setup]\rgrmf=4\rwm=134\r\n;x\r"},
};
INSTANTIATE_TEST_SUITE_P(MissingKey, SetKeyLayout, testing::ValuesIn(kInsertions), CaseName<LayoutCase>);

// After the FF FE mark the same rules hold for two-byte units, with two differences. A file with
// only the mark gets a line end before the header, unlike an empty one, and an odd last byte is
// kept behind everything written.
const LayoutCase kUtf16Files[] = {
    {"ExistingKey", Utf16File(u"[setup]\r\nwm=1\r\nx=2\r\n"), Utf16File(u"[setup]\r\nwm=134\r\nx=2\r\n")},
    {"MissingKey", Utf16File(u"[setup]\r\nx=2\r\n; c\r\n"), Utf16File(u"[setup]\r\nx=2\r\nwm=134\r\n; c\r\n")},
    {"MissingSection", Utf16File(u"[b]\r\na=1"), Utf16File(u"[b]\r\na=1\r\n[setup]\r\nwm=134\r\n")},
    {"MarkOnly", Utf16File(u""), Utf16File(u"\r\n[setup]\r\nwm=134\r\n")},
    {"OddTrailingByteStaysLast", Utf16File(u"[setup]\r\nwm=1") + "A", Utf16File(u"[setup]\r\nwm=134\r\n") + "A"},
    // U+0A0D holds both line-end bytes, so a byte-wise parser would split this line.
    {"UnitsNotBytes", Utf16File(u"[setup]\r\nn=\u0A0D\u0D0A\r\nwm=1\r\n"),
     Utf16File(u"[setup]\r\nn=\u0A0D\u0D0A\r\nwm=134\r\n")},
};
INSTANTIATE_TEST_SUITE_P(Utf16, SetKeyLayout, testing::ValuesIn(kUtf16Files), CaseName<LayoutCase>);

// Cases where the caller's names and value matter.
struct WriteCase {
  const char* name;
  std::string before;
  std::u16string section;
  std::u16string key;
  std::u16string value;
  std::string after;
};

class SetKeyText : public testing::TestWithParam<WriteCase> {};

TEST_P(SetKeyText, WritesLikeWindows) {
  const WriteCase& c = GetParam();
  EXPECT_EQ(SetKey(c.before, c.section, c.key, c.value), c.after);
}

const WriteCase kTexts[] = {
    {"EmptyFileGetsTheGivenSection", "", u"Other", u"Key", u"v", "[Other]\r\nKey=v\r\n"},
    {"EmptyValue", "[setup]\r\nwm=1\r\n", u"setup", u"wm", u"", "[setup]\r\nwm=\r\n"},
    {"NamesWrittenAsGiven", "[b]\r\n", u"SeTup", u"GrMode", u"1", "[b]\r\n[SeTup]\r\nGrMode=1\r\n"},
    {"EncodedInWindows1252", "", u"s\u00E9", u"k", u"\u00E9\u20AC\u0081\u0178",
     "[s\xE9]\r\nk=\xE9\x80\x81\x9F\r\n"},
    {"UnrepresentableBecomesQuestionMark", "", u"s", u"k", u"a\u0100\U0001F600\u0080b", "[s]\r\nk=a???b\r\n"},
    {"MatchesAfterEncoding", "[s\xE9]\r\nk\x80=1\r\n", u"S\u00E9", u"K\u20AC", u"2", "[s\xE9]\r\nk\x80=2\r\n"},
    {"Utf16FileWrittenAsGiven", Utf16File(u"[s]\r\n"), u"s", u"\u0100", u"\U0001F600",
     Utf16File(u"[s]\r\n\u0100=\U0001F600\r\n")},
};
INSTANTIATE_TEST_SUITE_P(GivenText, SetKeyText, testing::ValuesIn(kTexts), CaseName<WriteCase>);

// Each write takes the previous result. The first creates the section, and the others insert after
// its last key, so the keys stand in the order written.
TEST(SetKeySequence, ThreeWritesIntoEmptyFile) {
  std::string file = SetKey("", u"setup", u"wm", u"134");
  file = SetKey(file, u"setup", u"grmf", u"4");
  file = SetKey(file, u"setup", u"grmode", u"1");
  EXPECT_EQ(file, "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n");
}

// Several keys at once give what each in turn gives, on every file of the tables above, and
// for sections named in another case or with blanks around.
TEST(SetKeySequence, KeysSetAtOnceAreKeysSetInTurn) {
  // "wm" comes twice on purpose: the later "6" must replace the "134" set just before, also when
  // that line did not exist until then.
  const tarvelle::text::KeyValues keys{{u"wm", u"134"}, {u"GRMF", u"4"}, {u"grmode", u""}, {u"wm", u"6"}};
  // Generic because the tables are arrays of different lengths, each its own type.
  const auto check = [&](const auto& table) {
    for (const LayoutCase& c : table) {
      for (std::u16string_view section : {u"setup", u" SetUp ", u"b"}) {
        std::string inTurn = c.before;
        for (const auto& [key, value] : keys) inTurn = SetKey(inTurn, section, key, value);
        EXPECT_EQ(tarvelle::text::SetKeys(c.before, section, keys), inTurn) << c.name;
      }
    }
  };
  check(kNewFiles);
  check(kReplacements);
  check(kInsertions);
  check(kUtf16Files);
  // With no keys to set, the missing section must not be created either.
  EXPECT_EQ(tarvelle::text::SetKeys("[a]\r\nx=1\r\n", u"setup", {}), "[a]\r\nx=1\r\n");
}

struct ReadCase {
  const char* name;
  std::string content;
  std::u16string key;
  // nullopt means the key was not found; an empty string means it is there with nothing after the
  // "=".
  std::optional<std::u16string> value;
};

class GetKeyValue : public testing::TestWithParam<ReadCase> {};

TEST_P(GetKeyValue, ReadsLikeWindows) {
  EXPECT_EQ(GetKey(GetParam().content, u"setup", GetParam().key), GetParam().value);
}

// Blanks around the value go first, then one matching pair of quotes, so blanks inside the quotes
// survive: "' x '" reads as " x ". A single quote character is no pair and stays. Only the first
// matching section is searched, the same one a write would change.
const ReadCase kReads[] = {
    {"BlanksTrimmed", "[setup]\r\n WM \t= \t134 \t\r\n", u"wm", u"134"},
    {"DoubleQuotesRemoved", "[setup]\r\nwm= \"a b\" \r\n", u"wm", u"a b"},
    {"SingleQuotesRemoved", "[setup]\r\nwm=' x '\r\n", u"wm", u" x "},
    {"OnlyOnePairRemoved", "[setup]\r\nwm=\"\"x\"\"\r\n", u"wm", u"\"x\""},
    {"MismatchedQuotesKept", "[setup]\r\nwm=\"x'\r\n", u"wm", u"\"x'"},
    {"LoneQuoteKept", "[setup]\r\nwm=\"\r\n", u"wm", u"\""},
    {"EmptyValueIsFound", "[setup]\r\nwm=\r\n", u"wm", u""},
    {"RestOfLineAfterFirstEquals", "[setup]\r\nwm=a=b\rx=1\r\n", u"wm", u"a=b"},
    {"FirstKeyOfFirstSection", "[setup]\r\nwm=1\r\nwm=2\r\n[setup]\r\nwm=3\r\n", u"wm", u"1"},
    {"LaterSameSectionNotSearched", "[setup]\r\na=1\r\n[setup]\r\nwm=3\r\n", u"wm", std::nullopt},
    {"CommentNeverMatches", "[setup]\r\n;wm=1\r\n", u"wm", std::nullopt},
    {"KeyOutsideSectionNotFound", "wm=1\r\n[setup]\r\n[b]\r\nwm=2\r\n", u"wm", std::nullopt},
    {"MissingSection", "[b]\r\nwm=1\r\n", u"wm", std::nullopt},
    {"EmptyFile", "", u"wm", std::nullopt},
    {"DecodedFromWindows1252", "[setup]\r\nwm=\xE9\x80\x81\r\n", u"wm", u"\u00E9\u20AC\u0081"},
    {"Utf16File", Utf16File(u"[setup]\r\nwm= '\u0100\U0001F600' \r\n"), u"wm", u"\u0100\U0001F600"},
    {"Utf16FirstSectionOnly", Utf16File(u"[SETUP]\r\nWM = 6 \r\n[setup]\r\nwm=134\r\ngrmf=4\r\n"), u"wm", u"6"},
    {"Utf16LaterSectionNotSearched", Utf16File(u"[setup]\r\nwm=6\r\n[setup]\r\ngrmf=4\r\n"), u"grmf",
     std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Values, GetKeyValue, testing::ValuesIn(kReads), CaseName<ReadCase>);

struct SectionCase {
  const char* name;
  std::string content;
  bool found;
};

class HasSetupSection : public testing::TestWithParam<SectionCase> {};

TEST_P(HasSetupSection, FindsSectionsLikeWindows) {
  EXPECT_EQ(HasSection(GetParam().content, u"setup"), GetParam().found);
}

// The header alone decides, whatever lines follow it. In the last case substr(2) drops the FF FE
// mark, so the text is taken as single bytes, and the zero after each letter keeps the name from
// matching.
const SectionCase kSections[] = {
    {"HeaderOnly", "[setup]", true},
    {"OtherCaseAndBlanks", "[a]\r\nx=1\r\n  [ SeTuP ] rest\r\n", true},
    {"KeysNotAsked", "[setup]\r\nother=1\r\n", true},
    {"LineWithoutNameInside", "[setup]\r\n=1\r\n", true},
    {"EmptyFile", "", false},
    {"OtherSectionsOnly", "[setup2]\r\nwm=6\r\n[b]\r\n", false},
    {"KeysWithoutHeader", "wm=6\r\n=1\r\n", false},
    {"CommentedHeader", ";[setup]\r\nwm=6\r\n", false},
    {"Utf16", Utf16File(u"[b]\r\n[Setup]\r\n"), true},
    {"Utf16MarkOnly", Utf16File(u""), false},
    {"Utf16WithoutMarkIsBytes", Utf16File(u"[setup]\r\n").substr(2), false},
};
INSTANTIATE_TEST_SUITE_P(Sections, HasSetupSection, testing::ValuesIn(kSections), CaseName<SectionCase>);

// Whatever the file looks like, what was written reads back, other keys keep their values,
// and writing the same again changes nothing.
TEST(SetKeyRoundTrip, ReadsBackAndIsStable) {
  const std::vector<std::string> files = {
      "",
      "[setup]",
      "[b]\r\nwm=x",
      "[setup]\r\nother=7\r\n;c\r\n[b]\r\n",
      "[setup]\rother=7\r",
      "[setup]\nother=7\nwm=old\n",
      "\xEF\xBB\xBF[setup]\r\nother=7\r\n",
      Utf16File(u""),
      Utf16File(u"[setup]\r\nother=7\r\nwm=old") + "Z",
  };
  // Only values that reading gives back unchanged: blanks or a pair of quotes around one would be
  // stripped, and a character outside Windows-1252 would come back as "?".
  const std::u16string values[] = {u"134", u"", u"\u00E9\u20AC", u"a=b"};
  for (const std::string& before : files) {
    for (const std::u16string& value : values) {
      SCOPED_TRACE(testing::PrintToString(before));
      SCOPED_TRACE(testing::PrintToString(value));
      // Read before the write, and nullopt where there is no such key. That includes the file with
      // the UTF-8 mark, whose "other=7" stands under a line that is no header; the section added
      // to it must not change that.
      const std::optional<std::u16string> other = GetKey(before, u"setup", u"other");
      const std::string after = SetKey(before, u"setup", u"wm", value);
      EXPECT_EQ(GetKey(after, u"SETUP", u"WM"), value);
      EXPECT_EQ(GetKey(after, u"setup", u"other"), other);
      // The first write has already added any missing section, key or line end, so the second
      // finds the key and must leave every byte as it was.
      EXPECT_EQ(SetKey(after, u"setup", u"wm", value), after);
    }
  }
}

}  // namespace

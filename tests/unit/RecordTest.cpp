// The record an in-place rewrite carries inside the file. Every state the rewrite's steps can
// leave, a byte at a time, is put back exactly; a record damaged at any byte, or over a text
// its rewrite could not have left, is never applied, and its lines go; readers skip it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "../shared/RecordStates.h"
#include "../shared/Utf16File.h"
#include "config/ProfileText.h"
#include "config/Record.h"

using namespace tarvelle::record;
using record_states::Apply;
using record_states::Event;
using record_states::Recorder;

namespace {

struct Case {
  const char* what;
  std::string before, after;
};

std::string Long(std::size_t size, const std::string& folder = "C:\\~path\\") {
  std::string text = "[setup]\r\nwm=6\r\n";
  for (int line = 0; text.size() < size; ++line) text += "key" + std::to_string(line) + "=" + folder + std::to_string(line) + "\r\n";
  return text;
}

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"grows", "[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n", "[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n"},
      {"shrinks", "[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n", "[setup]\r\nwm=6\r\ngrmf=4\r\ngrmode=1\r\n"},
      {"same length", "[setup]\r\nwm=6\r\ngrmode=1\r\n", "[setup]\r\nwm=7\r\ngrmode=0\r\n"},
      {"only appends", "a=1\r\n", "a=1\r\n[setup]\r\nwm=6\r\n"},
      {"only cuts", "[setup]\r\nwm=6\r\nz=1\r\n", "[setup]\r\nwm=6\r\n"},
      {"was empty", "", "[setup]\r\nwm=6\r\n"},
      {"no line end at the end", "[setup]\r\nwm=6", "[setup]\r\nwm=134"},
      {"any bytes", std::string("x=\0\xff~\r\rq\n;tv\r\n", 15), std::string("x=\0\xfe~\r\rq\n;tv\r\n", 15)},
      {"UTF-16", Utf16File(u"[setup]\r\nwm=6\r\ngrmode=\u00e9\r\n"), Utf16File(u"[setup]\r\nwm=134\r\ngrmode=\u00e9\r\n")},
      {"many data lines", Long(12000), "[setup]\r\nwm=7" + Long(12000).substr(13)},
  };
  return cases;
}

struct State {
  std::string file;
  bool done;  // the rewrite's cut is made: the new text
};

// Every state the rewrite and its undoing can leave, in the steps' order, every `stride` bytes
// of each write; the record's first write (the pad and its header line) whole or not at all.
std::vector<State> StatesOf(const Case& c, std::size_t stride) {
  const Rewrite r = record_states::PlanOf(c.before, c.after);
  std::vector<State> states{{c.before, false}};
  std::string file = c.before;
  const auto run = [&](Op op, std::string& into, bool done) {
    Recorder recorder;
    EXPECT_TRUE(Perform(r, op, recorder));
    for (std::size_t i = 0; i < recorder.events.size(); ++i) {
      const Event& e = recorder.events[i];
      const bool whole = e.cut || (op == Op::Append && i == 0);
      for (std::size_t bytes = whole ? e.bytes.size() : stride; bytes < e.bytes.size(); bytes += stride) {
        std::string partial = into;
        Apply(partial, e, bytes);
        states.push_back({partial, false});
      }
      Apply(into, e, e.bytes.size());
      states.push_back({into, done && op == Op::Cut});
    }
  };
  for (Op op : kRewrite) {
    if (op == Op::Cut) {
      // Killed before the cut, then undone: the undoing's states too.
      std::string undoing = file;
      for (Op undo : kUndo) run(undo, undoing, false);
      EXPECT_EQ(undoing, c.before) << "the undoing did not give the old text back";
    }
    run(op, file, true);
  }
  EXPECT_EQ(file, c.after) << "the rewrite did not leave the new text";
  return states;
}

std::size_t StrideOf(const Case& c) { return c.before.size() > 2000 ? 211 : 1; }

TEST(Record, EveryStateTheStepsLeaveIsPutBackExactly) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const std::vector<State> states = StatesOf(c, StrideOf(c));
    int undone = 0;
    for (std::size_t i = 0; i < states.size(); ++i) {
      const State& s = states[i];
      const Found found = Find(s.file);
      undone += found.left == Left::Undo;
      EXPECT_EQ(Recovered(s.file), s.done ? c.after : c.before) << "state " << i << ": " << testing::PrintToString(s.file);
      // What a press does on the disk gives what a reading sees in memory.
      Rewrite undo;
      undo.header = found.header;
      undo.saved = found.saved;
      Recorder recorder;
      if (found.left == Left::Undo) Perform(undo, Op::Restore, recorder);
      if (found.left == Left::Undo || found.left == Left::CutOff) Perform(undo, Op::CutBack, recorder);
      std::string file = s.file;
      for (const Event& e : recorder.events) Apply(file, e, e.bytes.size());
      EXPECT_EQ(file, s.done ? c.after : c.before) << "state " << i;
      EXPECT_TRUE(found.left != Left::Strays) << "state " << i;
    }
    EXPECT_GT(undone, 2) << "no state held a whole record";
  }
}

// The states the other tests build from the steps (a kill during each, a few bytes in) are put
// back as the steps' own order says: the old text before the cut, the new one after it.
TEST(Record, TheTestsKilledStatesAreTheSteps) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    for (const Op op : {Op::Append, Op::Overwrite, Op::Cut, Op::Restore, Op::CutBack})
      for (const std::size_t bytes : {std::size_t{0}, std::size_t{5}, std::string::npos}) {
        const std::string state = record_states::KilledDuring(c.before, c.after, op, bytes);
        const bool cut = op == Op::Cut && bytes != 0;
        EXPECT_EQ(Recovered(state), cut ? c.after : c.before) << static_cast<int>(op) << ", " << bytes;
        if (op == Op::CutBack && bytes != 0) {
          EXPECT_EQ(state, c.before);
        }
      }
  }
}

// A reader finds the old keys while the record is there: its lines are comments.
TEST(Record, ReadersFindTheOldValuesPastWhichTheRecordLies) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.what);
    const State appended = StatesOf(c, 1 << 30)[2];
    ASSERT_EQ(Find(appended.file).left, Left::Undo);
    for (const char16_t* key : {u"wm", u"grmode", u"grmf", u"x", u"a"})
      EXPECT_EQ(tarvelle::text::GetKey(appended.file, u"setup", key), tarvelle::text::GetKey(c.before, u"setup", key));
    EXPECT_EQ(tarvelle::text::HasSection(appended.file, u"setup"), tarvelle::text::HasSection(c.before, u"setup"));
  }
}

// One byte changed anywhere, in the text or in the record, is never taken for a state the
// rewrite left: the record is not applied, and what is recovered holds none of its lines.
TEST(Record, ARecordDamagedAtAnyByteIsNeverApplied) {
  for (const Case& c : Cases()) {
    if (c.before.size() > 2000) continue;
    SCOPED_TRACE(c.what);
    const std::vector<State> states = StatesOf(c, 1);
    std::vector<std::size_t> whole;
    for (std::size_t i = 0; i < states.size(); ++i)
      if (Find(states[i].file).left == Left::Undo) whole.push_back(i);
    ASSERT_GT(whole.size(), 2u);
    for (const std::size_t which : {whole.front(), whole[whole.size() / 2], whole.back()}) {
      const std::string& state = states[which].file;
      ASSERT_EQ(Find(state).left, Left::Undo) << which;
      const Found whole = Find(state);
      for (std::size_t at = whole.header.offset; at < state.size(); ++at) {
        std::string damaged = state;
        damaged[at] = static_cast<char>(damaged[at] ^ (at < whole.header.at ? 0x5A : 0x01));
        const Found found = Find(damaged);
        EXPECT_NE(found.left, Left::Undo) << "byte " << at << " of state " << which;
        if (found.left == Left::CutOff) {
          EXPECT_EQ(damaged.substr(0, c.before.size()), c.before);
        }
        EXPECT_FALSE(HasRecordLines(Recovered(damaged))) << "byte " << at << " of state " << which;
      }
      std::string head = state;
      if (whole.header.offset > 0) {
        head[0] ^= 0x01;
        EXPECT_NE(Find(head).left, Left::Undo);
      }
    }
  }
}

// Another program's save kept the record's lines (perhaps re-ended, moved, or with its own keys
// added after them): they are dropped, and the pad before the header with them; nothing else is.
TEST(Record, LinesOfARecordThatCanNoLongerBeAppliedAreDropped) {
  const Case& c = Cases()[0];
  const std::string appended = StatesOf(c, 1 << 30)[2].file;
  const std::string record = appended.substr(c.before.size());
  std::string lf = record;
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  struct Saved {
    const char* what;
    std::string file, kept;
  };
  const Saved saves[] = {
      {"a key added to the text", "[setup]\r\nwm=9\r\ngrmode=2\r\ngrmf=67\r\n" + record,
       "[setup]\r\nwm=9\r\ngrmode=2\r\ngrmf=67\r\n"},
      {"line ends made LF", c.before + lf, c.before},
      {"a section saved after it", c.before + record + "[theirs]\r\nk=v\r\n", c.before + "[theirs]\r\nk=v\r\n"},
      {"moved into a section", "[a]\r\n" + record.substr(record.find(';')) + "[setup]\r\nwm=1\r\n",
       "[a]\r\n[setup]\r\nwm=1\r\n"},
      {"cut short, the text changed", "[setup]\r\nwm=5\r\n" + record.substr(0, record.size() / 2),
       "[setup]\r\nwm=5\r\n"},
      {"a comment of the user's", "[setup]\r\n;tarvelle settings\r\n; tarvelle:\r\n", "[setup]\r\n;tarvelle settings\r\n; tarvelle:\r\n"},
  };
  for (const Saved& s : saves) {
    SCOPED_TRACE(s.what);
    EXPECT_NE(Find(s.file).left, Left::Undo);
    EXPECT_EQ(Recovered(s.file), s.kept);
    EXPECT_EQ(WithoutRecordLines(s.file), s.kept);
  }
}

// What the record costs: about the saved bytes once, not base64's third more; and the saved
// bytes of a UTF-16 file stay in whole units of ASCII.
TEST(Record, ARecordCostsLittleMoreThanTheBytesItSaves) {
  const Case typical{"a typical profile", Long(200000, "C:\\Program Files\\Zelva\\"),
                     "[setup]\r\nwm=7" + Long(200000, "C:\\Program Files\\Zelva\\").substr(13)};
  for (const Case& c : {typical, Cases()[8]}) {
    SCOPED_TRACE(c.what);
    std::vector<State> states = StatesOf(c, 1 << 30);
    const std::size_t record = states[2].file.size() - c.before.size();
    const std::size_t saved = c.before.size() - FirstDifference(c.before, c.after);
    std::printf("%s: %zu saved bytes, a record of %zu\n", c.what, saved, record);
    if (c.before.size() > 2000) {
      EXPECT_LT(record, saved * 115 / 100);
    }
  }
}

// The previous version's mark past the text, with the zeros before it, is found only whole.
TEST(Record, ThePreviousVersionsMarkIsFoundOnlyWhole) {
  const std::string text = "[setup]\r\nwm=6\r\n";
  std::string mark = "TVMARK01" + std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8) + std::string(8, '\x2A');
  const std::uint64_t hash = Hash(mark);
  for (int i = 0; i < 8; ++i) mark.push_back(static_cast<char>(hash >> (8 * i)));
  const std::string marked = text + std::string(32 - text.size() % 32, '\0') + mark;
  ASSERT_EQ(LegacyMarkAt(marked), text.size());
  EXPECT_EQ(Recovered(marked), text);
  for (std::size_t at = marked.size() - 32; at < marked.size(); ++at) {
    std::string damaged = marked;
    damaged[at] ^= 0x01;
    EXPECT_FALSE(LegacyMarkAt(damaged)) << "byte " << at;
  }
  EXPECT_FALSE(LegacyMarkAt(marked + "\r\n"));
  EXPECT_FALSE(LegacyMarkAt(text));
}

// A record line is found wherever it starts, on either side of the search's eight-byte steps
// and at the very end, in both encodings; near misses are not record lines.
TEST(Record, ARecordLineIsFoundAtEveryOffset) {
  const auto encoded = [](const std::string& ascii, bool utf16) {
    return utf16 ? Utf16File(std::u16string(ascii.begin(), ascii.end())) : ascii;
  };
  for (const bool utf16 : {false, true}) {
    // A record never starts a UTF-16 file: it follows the text's pad of line feeds.
    for (std::size_t lead = utf16 ? 1 : 0; lead < 80; ++lead) {
      SCOPED_TRACE((utf16 ? "UTF-16, line " : "line ") + std::to_string(lead));
      // The line starts after `lead` characters, the last of them a line feed.
      const std::string before = lead == 0 ? "" : std::string(lead - 1, 'a') + "\n";
      EXPECT_TRUE(HasRecordLines(encoded(before + ";tarvelle-end\n", utf16)));
      EXPECT_TRUE(HasRecordLines(encoded(before + ";tarvelle:", utf16)));
      EXPECT_FALSE(HasRecordLines(encoded(before + ";tarvell", utf16)));
      EXPECT_FALSE(HasRecordLines(encoded(before + "; tarvelle-end\n", utf16)));
      if (lead > 0) {
        EXPECT_FALSE(HasRecordLines(encoded(std::string(lead, 'a') + ";tarvelle-end\n", utf16)));
      }
      // Comment lines before it are passed over.
      EXPECT_TRUE(HasRecordLines(encoded(";x\n;;\n" + before + ";tarvelle-end\n", utf16)));
    }
  }
}

TEST(Record, TheFirstDifferenceIsFoundAcrossWordsAndAtTheEnds) {
  const std::string base(100, 'a');
  for (std::size_t at : {0u, 1u, 7u, 8u, 9u, 63u, 99u}) {
    std::string other = base;
    other[at] = 'b';
    EXPECT_EQ(FirstDifference(base, other), at);
  }
  EXPECT_EQ(FirstDifference(base, base), 100u);
  EXPECT_EQ(FirstDifference(base, base.substr(0, 37)), 37u);
  EXPECT_EQ(FirstDifference("", base), 0u);
}

}  // namespace

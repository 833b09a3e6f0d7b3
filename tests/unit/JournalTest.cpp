// The in-place rewrite's journal and mark: only a whole, undamaged journal is ever taken for
// one; every state a rewrite or its undoing can leave is recognised and undone exactly, and
// no other state is taken for one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/Journal.h"

using namespace tarvelle::journal;

namespace {

struct Rewrite {
  std::string before, after;
};

const Rewrite kRewrites[] = {
    {"[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n", "[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n"},  // grows
    {"[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n", "[setup]\r\nwm=6\r\ngrmf=4\r\ngrmode=1\r\n"},  // shrinks
    {"a=1\r\n", "a=1\r\n[setup]\r\nwm=6\r\n"},                                                   // only appends
    {"[setup]\r\nwm=6\r\nz=1\r\n", "[setup]\r\nwm=6\r\n"},                                       // only cuts
    {"", "[setup]\r\nwm=6\r\n"},                                                                 // was empty
    {std::string("x=\0\xff\r\n", 6), std::string("x=\0\xfe\r\n", 6)},                          // any bytes
    {std::string(40, 'k') + "wm=0\r\n" + std::string(70, 'z'), std::string(40, 'k') + "wm=00\r\n" + std::string(70, 'z')},
};

// The journal the writer makes for that rewrite: the change from the first difference to the
// last, as the editor would give it.
Journal JournalOf(const Rewrite& r, std::uint64_t nonce = 0x5EED5EED) {
  const std::size_t begin = FirstDifference(r.before, r.after);
  std::size_t same = 0;
  while (same < r.before.size() - begin && same < r.after.size() - begin &&
         r.before[r.before.size() - 1 - same] == r.after[r.after.size() - 1 - same])
    ++same;
  const Journal made = For(r.before, begin, r.before.size() - same,
                           std::string_view(r.after).substr(begin, r.after.size() - same - begin), 42, nonce);
  const std::optional<Journal> read = Read(Bytes(made, r.before));
  return read ? *read : made;
}

// Every state of the file a kill can leave, in the rewrite's order: marked, grown a byte at a
// time, overwritten a byte at a time, then undone a byte at a time.
std::vector<std::string> StatesOf(const Rewrite& r, const Journal& j) {
  const Header& h = j.header;
  const std::size_t offset = h.offset, markAt = MarkAt(h);
  std::string file = r.before + std::string(markAt - r.before.size(), '\0') + Mark(h);
  std::vector<std::string> states{file};
  for (std::size_t at = r.before.size(); at < r.after.size(); ++at) states.push_back(file = file.replace(at, 1, r.after, at, 1));
  const std::size_t shorter = std::min(r.before.size(), r.after.size());
  for (std::size_t at = offset; at < shorter; ++at) states.push_back(file = file.replace(at, 1, r.after, at, 1));
  for (std::size_t at = offset; at < r.before.size(); ++at) states.push_back(file = file.replace(at, 1, r.before, at, 1));
  return states;
}

TEST(Journal, EveryStateARewriteOrItsUndoingLeavesIsRecognisedAndUndoneExactly) {
  for (const Rewrite& r : kRewrites) {
    SCOPED_TRACE(testing::PrintToString(r.before) + " -> " + testing::PrintToString(r.after));
    const Journal j = JournalOf(r);
    ASSERT_EQ(j.saved, r.before.substr(j.header.offset)) << "the journal did not read back whole";
    EXPECT_EQ(Rewritten(j, r.before), r.after);
    const std::vector<std::string> states = StatesOf(r, j);
    for (std::size_t i = 0; i < states.size(); ++i) {
      const std::string& state = states[i];
      ASSERT_TRUE(MarkOf(state)) << "state " << i;
      EXPECT_EQ(MarkOf(state)->nonce, j.header.nonce);
      EXPECT_TRUE(CouldHaveLeft(j, state)) << "state " << i << ": " << testing::PrintToString(state);
      EXPECT_EQ(Undone(j, state), r.before) << "state " << i;
    }
    // Done, the rewrite's cut took the mark with it: nothing says a rewrite is under way.
    EXPECT_FALSE(MarkOf(r.after));
  }
}

// Someone else's bytes are never taken for the rewrite's: one byte anywhere that is neither
// the old nor the new one there, a file cut or grown, another rewrite's mark.
TEST(Journal, AStateNoRewriteCouldHaveLeftIsNeverTakenForOne) {
  for (const Rewrite& r : kRewrites) {
    SCOPED_TRACE(testing::PrintToString(r.before) + " -> " + testing::PrintToString(r.after));
    const Journal j = JournalOf(r);
    for (const std::string& state : StatesOf(r, j)) {
      for (std::size_t at = 0; at + kMarkSize < state.size(); ++at) {
        std::string other = state;
        other[at] = '#';  // in none of the texts
        EXPECT_FALSE(CouldHaveLeft(j, other)) << "byte " << at << " of " << testing::PrintToString(other);
      }
      EXPECT_FALSE(CouldHaveLeft(j, state.substr(0, state.size() - 1)));
      EXPECT_FALSE(CouldHaveLeft(j, std::string(kMarkSize, '\0') + state));
    }
    const Journal another = JournalOf(r, 0xD1FFE7E47);
    EXPECT_FALSE(CouldHaveLeft(another, StatesOf(r, j)[0]));
  }
}

TEST(Journal, AJournalCutShortOrDamagedAnywhereIsNoJournal) {
  const std::string whole = Bytes(JournalOf(kRewrites[0]), kRewrites[0].before);
  ASSERT_TRUE(Read(whole));
  for (std::size_t size = 0; size < whole.size(); ++size)
    EXPECT_FALSE(Read(whole.substr(0, size))) << "cut at " << size;
  for (std::size_t at = 0; at < whole.size(); ++at) {
    std::string damaged = whole;
    damaged[at] ^= 0x20;
    EXPECT_FALSE(Read(damaged)) << "byte " << at << " changed";
  }
  EXPECT_FALSE(Read(whole + "x"));
  EXPECT_FALSE(Read("[setup]\r\nwm=6\r\n"));
}

// Cut short after its header, a journal still says which file it was for; a header cut short
// or damaged says nothing.
TEST(Journal, AJournalsHeaderSaysWhichFileItWasForOnlyWhole) {
  const std::string whole = Bytes(JournalOf(kRewrites[0]), kRewrites[0].before);
  std::size_t headerSize = 0;
  while (!ReadHeader(whole.substr(0, headerSize))) ++headerSize;
  EXPECT_LT(headerSize, whole.size() - kRewrites[0].before.size());
  for (std::size_t size = headerSize; size <= whole.size(); ++size) {
    const auto header = ReadHeader(whole.substr(0, size));
    ASSERT_TRUE(header) << "cut at " << size;
    EXPECT_EQ(header->index, 42u);
  }
  for (std::size_t at = 0; at < headerSize; ++at) {
    std::string damaged = whole;
    damaged[at] ^= 0x20;
    EXPECT_FALSE(ReadHeader(damaged)) << "byte " << at << " changed";
  }
}

// A mark counts only whole, at the file's end, on its own boundary.
TEST(Journal, AMarkIsReadOnlyWholeAtTheEnd) {
  const Journal j = JournalOf(kRewrites[0]);
  const std::string marked = std::string(64, ';') + Mark(j.header);
  ASSERT_TRUE(MarkOf(marked));
  EXPECT_EQ(MarkOf(marked)->index, 42u);
  for (std::size_t at = 64; at < marked.size(); ++at) {
    std::string damaged = marked;
    damaged[at] ^= 0x01;
    EXPECT_FALSE(MarkOf(damaged)) << "byte " << at << " changed";
  }
  EXPECT_FALSE(MarkOf(marked + "\r\n"));
  EXPECT_FALSE(MarkOf(";" + marked));
  EXPECT_FALSE(MarkOf(marked.substr(0, marked.size() - 1)));
}

TEST(Journal, TheFirstDifferenceIsFoundAcrossWordsAndAtTheEnds) {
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

// The in-place rewrite's journal: only a whole, undamaged journal is ever taken for one, and
// what it gives back is the old text exactly.
#include <gtest/gtest.h>

#include <string>

#include "config/Journal.h"

using namespace tarvelle::journal;

namespace {

struct Rewrite {
  std::string before, after;
};

// A journal exactly as the writer makes one for that rewrite.
std::string JournalFor(const Rewrite& r, Identity file = {7, 0x1122334455667788ull}) {
  Header h;
  h.file = file;
  h.oldSize = r.before.size();
  h.newSize = r.after.size();
  h.offset = FirstDifference(r.before, r.after);
  h.newTailHash = Hash(std::string_view(r.after).substr(h.offset));
  const std::string saved = r.before.substr(h.offset);
  const std::string begin = Begin(h);
  return begin + saved + End(begin, saved);
}

const Rewrite kRewrites[] = {
    {"[setup]\r\nwm=6\r\ngrmode=2\r\ngrmf=67\r\n", "[setup]\r\nwm=134\r\ngrmode=2\r\ngrmf=4\r\n"},  // grows
    {"[setup]\r\nwm=134\r\ngrmf=4\r\ngrmode=1\r\n", "[setup]\r\nwm=6\r\ngrmf=4\r\ngrmode=1\r\n"},  // shrinks
    {"a=1\r\n", "a=1\r\n[setup]\r\nwm=6\r\n"},                                                   // only appends
    {"[setup]\r\nwm=6\r\nz=1\r\n", "[setup]\r\nwm=6\r\n"},                                       // only cuts
    {"", "[setup]\r\nwm=6\r\n"},                                                                 // was empty
    {std::string("x=\0\xff\r\n", 6), std::string("x=\0\xfe\r\n", 6)},                          // any bytes
};

TEST(Journal, UndoesEveryKindOfRewriteFromAnyStageOfIt) {
  for (const Rewrite& r : kRewrites) {
    SCOPED_TRACE(testing::PrintToString(r.before) + " -> " + testing::PrintToString(r.after));
    const auto journal = Read(JournalFor(r));
    ASSERT_TRUE(journal);
    EXPECT_EQ(journal->header.file, (Identity{7, 0x1122334455667788ull}));
    EXPECT_EQ(journal->header.oldSize, r.before.size());
    // The file as a kill may leave it: grown first, then overwritten from the offset on, then cut.
    const std::size_t offset = static_cast<std::size_t>(journal->header.offset);
    std::string grown = r.before;
    if (r.after.size() > r.before.size()) grown += r.after.substr(r.before.size());
    for (std::size_t written = 0; offset + written <= r.after.size(); ++written) {
      std::string torn = grown;
      torn.replace(offset, written, r.after, offset, written);
      EXPECT_EQ(Undone(*journal, torn), r.before) << "after " << written << " bytes";
      EXPECT_EQ(IsFinished(journal->header, torn), torn == r.after);
    }
    EXPECT_TRUE(IsFinished(journal->header, r.after));
    EXPECT_EQ(Undone(*journal, r.after), r.before);
  }
}

TEST(Journal, AJournalCutShortOrDamagedAnywhereIsNoJournal) {
  const std::string whole = JournalFor(kRewrites[0]);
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

/*
 * Finds the first differing byte of two texts and builds a failure message from a short window
 * around it. Both sides are cut from the same offset, so they line up until they part. Equal texts
 * return early and cost no formatting.
 */
#include "Compare.h"

#include <algorithm>
#include <cstdio>

namespace test_compare {

std::string Shown(const std::string& text, size_t from, size_t count) {
  std::string shown;
  const size_t end = std::min(text.size(), from + count);
  for (size_t i = std::min(from, text.size()); i < end; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\r') shown += "\\r";
    else if (c == '\n') shown += "\\n";
    else if (c == '\\') shown += "\\\\";
    else if (c == '"') shown += "\\\"";
    else if (c >= 0x20 && c < 0x7F) shown += static_cast<char>(c);
    else {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", c);
      shown += escaped;
    }
  }
  return "\"" + shown + "\"" + (end < text.size() ? "..." : "");
}

::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
  if (expected == actual) return ::testing::AssertionSuccess();
  // Bounded by the shorter text, since this form of mismatch does not check the second range's
  // end; "abc" against "abcd" parts at 3.
  const auto parted = std::mismatch(expected.begin(), expected.begin() + std::min(expected.size(), actual.size()),
                                    actual.begin());
  const size_t at = static_cast<size_t>(parted.first - expected.begin());
  constexpr size_t kBefore = 16, kShown = 48;
  // A difference at 100 shows bytes 84 to 131; below 16 the subtraction would wrap, so the window
  // starts at 0.
  const size_t from = at > kBefore ? at - kBefore : 0;
  return ::testing::AssertionFailure() << "the texts differ first at offset " << at << " (expected " << expected.size()
                                       << " bytes, got " << actual.size() << "); from offset " << from
                                       << ":\n  expected " << Shown(expected, from, kShown) << "\n  actual   "
                                       << Shown(actual, from, kShown);
}

}  // namespace test_compare

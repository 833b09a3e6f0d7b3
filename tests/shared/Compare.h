// Texts compared byte for byte, the way a failure should be read: the first offset at which they
// differ, and both sides around it with what cannot be printed escaped.
#pragma once
#include <gtest/gtest.h>

#include <string>

namespace test_compare {

// Succeeds when both are the same bytes; otherwise says where they part and shows each side
// from a little before that offset, and their sizes.
::testing::AssertionResult SameText(const std::string& expected, const std::string& actual);

// The bytes from..from+count, as a C string literal would show them.
std::string Shown(const std::string& text, size_t from, size_t count);

}  // namespace test_compare

// EXPECT_SAME_TEXT(expected, actual): EXPECT_EQ for texts too large to print whole.
#define EXPECT_SAME_TEXT(expected, actual) EXPECT_TRUE(::test_compare::SameText((expected), (actual)))
#define ASSERT_SAME_TEXT(expected, actual) ASSERT_TRUE(::test_compare::SameText((expected), (actual)))

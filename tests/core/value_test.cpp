#include "core/value.h"

#include <gtest/gtest.h>

TEST(RValue, IsSixteenBytesWithKindLast) {
  RValue v;
  EXPECT_EQ(sizeof(RValue), 16u);
  EXPECT_EQ(reinterpret_cast<char*>(&v.kind) - reinterpret_cast<char*>(&v), 12);
  EXPECT_EQ(v.Kind(), VALUE_UNSET);
}

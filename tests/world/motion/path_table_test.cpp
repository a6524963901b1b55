#include "world/motion/path_table.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class PathTable : public ::testing::Test {
 protected:
  void SetUp() override { Path_Init(); }
  void TearDown() override { Path_FreeAll(); }
};

TEST_F(PathTable, AddNamesAndDeleteNeverReuses) {
  EXPECT_EQ(Path_Add(), 0);
  EXPECT_EQ(Path_Add(), 1);
  EXPECT_STREQ(Path_GetName(1), "__newpath1");
  EXPECT_TRUE(Path_Delete(0));
  EXPECT_FALSE(Path_Delete(0));
  EXPECT_FALSE(Path_Exists(0));
  EXPECT_STREQ(Path_GetName(0), "<undefined>");
  EXPECT_STREQ(Path_GetName(-3), "<undefined>");
  EXPECT_EQ(Path_Add(), 2);
  EXPECT_EQ(Path_Number(), 3);
  EXPECT_EQ(Path_CountLive(), 2);
}

TEST_F(PathTable, LoadedSlotsAndFind) {
  const CPathPoint pts[2] = {{0, 0, 100}, {10, 0, 100}};
  Path_Set(2, "pth_walk", std::make_unique<CPath>(CPath::kStraight, false, 4, pts, 2));
  Path_Set(3, "pth_walk", std::make_unique<CPath>());
  EXPECT_EQ(Path_Number(), 4);
  EXPECT_FALSE(Path_Exists(0));
  EXPECT_EQ(Path_Find("pth_walk"), 2);
  EXPECT_EQ(Path_Find("PTH_WALK"), -1);
  EXPECT_EQ(Path_Get(2)->GetLength(), 10);
}

TEST_F(PathTable, AssignAndDuplicate) {
  int a = Path_Add(), b = Path_Add();
  Path_Get(a)->AddPoint(0, 0, 100);
  Path_Get(a)->AddPoint(0, 30, 100);
  Path_Get(a)->SetClosed(false);
  EXPECT_EQ(Path_Assign(a, a), PathAssignResult::kToItself);
  EXPECT_EQ(Path_Assign(b, 99), PathAssignResult::kFailed);
  EXPECT_EQ(Path_Assign(99, a), PathAssignResult::kFailed);
  EXPECT_EQ(Path_Assign(b, a), PathAssignResult::kAssigned);
  EXPECT_EQ(Path_Get(b)->GetLength(), 30);
  Path_Delete(b);
  EXPECT_EQ(Path_Assign(b, a), PathAssignResult::kAssigned);  // an empty slot gets a new path
  EXPECT_TRUE(Path_Exists(b));
  int c = Path_Duplicate(a);
  EXPECT_EQ(c, 2);
  EXPECT_STREQ(Path_GetName(c), "__newpath2");
  EXPECT_EQ(Path_Get(c)->GetLength(), 30);
  EXPECT_EQ(Path_Duplicate(50), -1);
}

}  // namespace

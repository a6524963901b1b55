#include "world/motion/path_follow.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

CPath Line100() {
  const CPathPoint pts[2] = {{0, 0, 100}, {100, 0, 100}};
  return CPath(CPath::kStraight, false, 4, pts, 2);
}

// Frames until the first End Of Path, and how many fired within `frames`.
struct FollowRun {
  int firstEnd = -1;
  int ends = 0;
};

FollowRun Follow(PathFollower& f, const CPath& path, int frames) {
  FollowRun r;
  for (int i = 1; i <= frames; ++i) {
    if (Path_Advance(f, f.path_index >= 0 ? &path : nullptr).ended) {
      if (r.firstEnd < 0) r.firstEnd = i;
      ++r.ends;
    }
  }
  return r;
}

TEST(PathFollow, StopEndsOnceAfterTwentyFiveFrames) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, 4, 1, 0, true, kPathEndStop, 0, 0);
  FollowRun r = Follow(f, path, 60);
  EXPECT_EQ(r.firstEnd, 25);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(f.path_index, -1);
  EXPECT_EQ(f.path_position, 1);
}

TEST(PathFollow, RestartEndsEveryTwentyFiveFrames) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, 4, 1, 0, true, kPathEndRestart, 0, 0);
  FollowRun r = Follow(f, path, 100);
  EXPECT_EQ(r.firstEnd, 25);
  EXPECT_EQ(r.ends, 4);
  EXPECT_EQ(f.path_index, 0);
}

TEST(PathFollow, ReverseAtTheStartTurnsTheSpeedPositive) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, -2, 1, 0, true, kPathEndReverse, 0, 0);
  EXPECT_EQ(f.path_position, 1);
  FollowRun r = Follow(f, path, 51);
  // Fifty steps of 0.02 in single precision stop just short of 0.
  EXPECT_EQ(r.firstEnd, 51);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(f.path_speed, 2);
  EXPECT_EQ(f.path_position, 0);
}

TEST(PathFollow, ContinueShiftsTheOriginByTheTurnedScaledDisplacement) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, 50, 2, 90, true, kPathEndContinue, 10, 20);
  // Scale 2 at point speed 100: 50 / 200 of the path per frame.
  PathStepResult s = Path_Advance(f, &path);
  EXPECT_FALSE(s.ended);
  EXPECT_NEAR(s.x, 10, 1e-4);
  EXPECT_NEAR(s.y, -30, 1e-4);  // turned 90: along the path is up the screen
  for (int i = 0; i < 3; ++i) s = Path_Advance(f, &path);
  EXPECT_TRUE(s.ended);
  EXPECT_NEAR(f.origin_x, 10, 1e-4);
  EXPECT_NEAR(f.origin_y, -180, 1e-4);
  EXPECT_EQ(f.path_position, 0);
}

TEST(PathFollow, StartPlacesAbsoluteFollowersAndRefusesBadInput) {
  const CPathPoint pts[2] = {{30, 40, 100}, {130, 40, 100}};
  CPath path(CPath::kStraight, false, 4, pts, 2);
  PathFollower f;
  PathStepResult s = Path_StartFollowing(f, 3, &path, -1, 1, 0, false, 0, 0, 0);
  EXPECT_TRUE(s.move);
  EXPECT_EQ(s.x, 130);
  EXPECT_EQ(f.origin_x, 30);
  EXPECT_EQ(f.path_index, 3);

  Path_StartFollowing(f, 3, &path, 1, -1, 0, true, 0, 0, 0);
  EXPECT_EQ(f.path_index, -1);  // negative scale
  Path_StartFollowing(f, 3, nullptr, 1, 1, 0, true, 0, 0, 0);
  EXPECT_EQ(f.path_index, -1);  // no such path
  CPath empty;
  Path_StartFollowing(f, 3, &empty, 1, 1, 0, true, 0, 0, 0);
  EXPECT_EQ(f.path_index, -1);  // no length
  EXPECT_FALSE(Path_Advance(f, &empty).move);
}

// A script may set path_scale to 0; the follower then sits at the origin.
TEST(PathFollow, ZeroScaleMakesNoProgress) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, 4, 1, 0, true, kPathEndStop, 5, 6);
  Path_Advance(f, &path);
  const float before = f.path_position;
  f.path_scale = 0;
  FollowRun r = Follow(f, path, 10);
  EXPECT_EQ(r.ends, 0);
  EXPECT_EQ(f.path_position, before);
  PathStepResult s = Path_Advance(f, &path);
  EXPECT_EQ(s.x, 5);
  EXPECT_EQ(s.y, 6);
}

TEST(PathFollow, UnknownEndActionStopsAtTheEndFromEitherSide) {
  CPath path = Line100();
  PathFollower f;
  Path_StartFollowing(f, 0, &path, -50, 1, 0, true, 7, 0, 0);
  FollowRun r = Follow(f, path, 5);
  EXPECT_EQ(r.firstEnd, 2);
  EXPECT_EQ(f.path_position, 1);
  EXPECT_EQ(f.path_index, -1);
}

}  // namespace

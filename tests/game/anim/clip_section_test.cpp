// The clip section of a buffer: its size, a round trip, and refusals.
#include "clip_env.h"

namespace {

using ClipSectionTest = ClipTest;

RValue NewBuffer() {
  return RigTest::Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
}

TEST_F(ClipSectionTest, RoundTripKeepsTheClipUpToFloatsAndFlooredTimes) {
  RValue empty = NewClip("");
  RValue b = NewBuffer();
  RunWith(tql_Script_anim_write_to_buffer, {&b, &empty});
  EXPECT_EQ(Builtin("buffer_tell", {b}).real, 26);

  RValue clip = ClipAt({0, 0.25, 0.7}, false, 2);
  SetMember(clip, "playTime", RValue(1500.7));
  SetMember(clip, "interpolation", RValue(1));
  SetMember(clip, "sampleFrameMultiplier", RValue(3));
  SetPoseDQ(clip, 1, 1, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8});
  // Row 2 is short: it is written, and completed, with an identity.
  RValue pose = CellOf(clip, 1, 2);
  Builtin("array_resize", {pose, RValue(1)});
  RValue out = NewBuffer();
  RunWith(tql_Script_anim_write_to_buffer, {&out, &clip});
  EXPECT_EQ(Builtin("buffer_tell", {out}).real, 26 + 4 + 3 * (4 + 64));
  EXPECT_EQ(CellOf(clip, 1, 2).array->length, 2);
  Builtin("buffer_seek", {out, RValue(0), RValue(0)});
  RValue back = Run(tql_Script_anim_read_from_buffer, {out});
  ASSERT_EQ(back.Kind(), VALUE_OBJECT);
  EXPECT_STREQ(Member(back, "name").Text(), "walk");
  EXPECT_EQ(Member(back, "nodeNum").real, 2);
  EXPECT_EQ(Member(back, "playTime").real, 1500);
  EXPECT_EQ(Member(back, "loop").real, 0);
  EXPECT_EQ(Member(back, "interpolation").real, 1);
  EXPECT_EQ(Member(back, "sampleFrameMultiplier").real, 3);
  EXPECT_EQ(Member(back, "keyframeNum").real, 3);
  // 0.7 as a float lies just below 0.7 and is floored to 0.699.
  ExpectNearAll(Times(back), {0, 0.25, 0.699}, 1e-12);
  ExpectNearAll(PoseDQ(back, 1, 1), {0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}, 1e-7);
  EXPECT_EQ(PoseDQ(back, 2, 1), (std::vector<double>{0, 0, 0, 1, 0, 0, 0, 0}));
}

// The writer checks nothing of its own: a value that is no clip and a clip
// whose grid is gone are the runtime's errors, and nothing is written.
TEST_F(ClipSectionTest, TheWriterLeavesBadClipsToTheRuntime) {
  RValue out = NewBuffer();
  RValue notClip(4.0);
  EXPECT_NE(ErrorOf([&] { RunWith(tql_Script_anim_write_to_buffer, {&out, &notClip}); }), "");
  RValue gone = NewClip();
  Call(gone, "destroy");
  EXPECT_NE(ErrorOf([&] { RunWith(tql_Script_anim_write_to_buffer, {&out, &gone}); }), "");
  EXPECT_EQ(Builtin("buffer_tell", {out}).real, 0);
}

TEST_F(ClipSectionTest, BadSectionsGiveTheMessageAndMinusOne) {
  const char* kTagMessage =
      "ERROR in script anim_read_from_buffer: Trying to read from a section that does not contain "
      "animation.\n";
  RValue other = NewBuffer();
  Builtin("buffer_write", {other, RValue(11), RValue("PelrasSampleStrip")});
  Builtin("buffer_seek", {other, RValue(0), RValue(0)});
  Messages();
  EXPECT_EQ(Run(tql_Script_anim_read_from_buffer, {other}).real, -1);
  EXPECT_EQ(Messages(), kTagMessage);

  // A keyframe count beyond the bytes left ends in the buffer's read
  // error; a time outside 0 to 1 is clamped by keyframe_add.
  auto header = [&](double keyframes) {
    RValue b = Builtin("buffer_create", {RValue(64), RValue(1), RValue(1)});
    Builtin("buffer_write", {b, RValue(11), RValue("PelrasAnimation")});
    Builtin("buffer_write", {b, RValue(11), RValue("x")});
    for (auto [type, value] :
         std::vector<std::pair<int, double>>{{3, 1}, {3, 1000}, {10, 1}, {1, 2}, {1, 5}, {3, keyframes}})
      Builtin("buffer_write", {b, RValue(type), RValue(value)});
    return b;
  };
  RValue many = header(60000);
  Builtin("buffer_seek", {many, RValue(0), RValue(0)});
  EXPECT_EQ(ErrorOf([&] { Run(tql_Script_anim_read_from_buffer, {many}); }),
            "Attempting to read from outside the buffer, returning 0");
  RValue late = header(1);
  for (int i = 0; i < 9; ++i) Builtin("buffer_write", {late, RValue(8), RValue(i == 0 ? 1.5 : 0)});
  Builtin("buffer_seek", {late, RValue(0), RValue(0)});
  RValue clamped = Run(tql_Script_anim_read_from_buffer, {late});
  ASSERT_EQ(clamped.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
  EXPECT_EQ(Times(clamped), (std::vector<double>{0.999}));
}

}  // namespace

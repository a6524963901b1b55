// Vertex formats built through the builtins: layout, ids, registry and errors.
#include "vertex_env.h"

namespace gfxtest {
namespace {

using VertexFormats = VertexEnv;

TEST_F(VertexFormats, ElementsLieBackToBackWithUsageMasksAndSemanticIndices) {
  const VertexFormat* f36 = VertexFormat_Find(Format("3ntc"));
  ASSERT_NE(f36, nullptr);
  EXPECT_EQ(f36->bytesPerVertex, 36u);
  EXPECT_EQ(f36->usageMask, 30u);
  EXPECT_EQ(f36->elementMask, 15u);
  const uint32_t offsets36[] = {0, 12, 24, 32};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f36->elements[i].offset, offsets36[i]);

  const VertexFormat* f44 = VertexFormat_Find(ModelFormat());
  ASSERT_NE(f44, nullptr);
  EXPECT_EQ(f44->bytesPerVertex, 44u);
  EXPECT_EQ(f44->elements[4].offset, 36u);
  EXPECT_EQ(f44->elements[5].offset, 40u);
  EXPECT_EQ(f44->inputElements[4].semantic_index, 1u);
  EXPECT_EQ(f44->inputElements[5].semantic_index, 2u);
  EXPECT_STREQ(f44->inputElements[5].semantic, "COLOR");
  EXPECT_EQ(f44->inputElements[5].format, gpu::ElementFormat::kUByte4Norm);

  // Blend weights travel as a second texture coordinate.
  Call("vertex_format_begin");
  Call("vertex_format_add_texcoord");
  Call("vertex_format_add_custom", {RValue(4), RValue(5)});
  Call("vertex_format_add_custom", {RValue(6), RValue(6)});
  const VertexFormat* blend = VertexFormat_Find(static_cast<int32_t>(Number("vertex_format_end")));
  ASSERT_NE(blend, nullptr);
  EXPECT_EQ(blend->elements[1].usage, 4);
  EXPECT_EQ(blend->inputElements[1].semantic_index, 1u);
  EXPECT_EQ(blend->inputElements[2].format, gpu::ElementFormat::kUByte4);
  EXPECT_EQ(blend->bytesPerVertex, 8u + 16u + 4u);
}

TEST_F(VertexFormats, IdsCountUpWithBit24AndAreNeverReused) {
  const int32_t first = Format("2c");
  EXPECT_EQ(first & 0x1000000, 0x1000000);
  EXPECT_EQ(Format("2c"), first + 1);
  Call("vertex_format_delete", {RValue(first)});
  EXPECT_EQ(VertexFormat_Find(first), nullptr);
  EXPECT_NE(VertexFormat_Find(first + 1), nullptr);
  EXPECT_EQ(Format("2c"), first + 2);
  // An id never issued, and an empty format that still registers.
  EXPECT_EQ(CallError("vertex_format_delete", {RValue(first + 1000)}), "");
  const VertexFormat* empty = VertexFormat_Find(Format(""));
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->bytesPerVertex, 0u);
  // Formats in one bucket (ids 128 apart) are told apart.
  int32_t last = 0;
  for (int i = 0; i < 130; ++i) last = Format("3");
  EXPECT_EQ(VertexFormat_Find(last)->id, last);
  EXPECT_EQ(VertexFormat_Find(last - 128)->id, last - 128);
}

TEST_F(VertexFormats, MisuseRaisesTheAddersTexts) {
  const struct {
    const char* builtin;
    std::initializer_list<RValue> args;
    const char* message;
  } cases[] = {
      {"vertex_format_add_position", {}, "vertex_format_add_position(): haven't started a new format."},
      {"vertex_format_add_color", {}, "vertex_format_add_colour(): haven't started a new format."},
      {"vertex_format_add_textcoord", {}, "vertex_format_add_textcoord(): haven't started a new format."},
      {"vertex_format_add_custom",
       {RValue(1), RValue(1)},
       "vertex_format_add_custom(): haven't started a new format."},
      {"vertex_format_end", {}, "vertex_format_end(): Can't end format, you haven't started one yet."},
  };
  for (const auto& c : cases) EXPECT_EQ(CallError(c.builtin, c.args), c.message) << c.builtin;

  Call("vertex_format_begin");
  EXPECT_EQ(CallError("vertex_format_begin", {RValue(1)}), "vertex_format_begin(): Illegal argument count");
  EXPECT_EQ(CallError("vertex_format_begin"),
            "vertex_format_begin(): Can't start a new format, still creating another one.");
  EXPECT_EQ(CallError("vertex_format_add_custom", {RValue(7), RValue(1)}),
            "vertex_format_add_custom(): illegal types");
  EXPECT_EQ(CallError("vertex_format_add_custom", {RValue(1), RValue(15)}),
            "vertex_format_add_custom(): illegal usage");
  for (int i = 0; i < 32; ++i)
    ASSERT_EQ(CallError("vertex_format_add_custom", {RValue(1), RValue(12)}), "") << i;
  EXPECT_EQ(CallError("vertex_format_add_normal"), "vertex_format_add_normal(): Too many elements");
  EXPECT_EQ(CallError("vertex_format_add_custom", {RValue(1), RValue(1)}),
            "vertex_format_add_custom(): Too many elements");
  const VertexFormat* full = VertexFormat_Find(static_cast<int32_t>(Number("vertex_format_end")));
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(full->elementCount, 32);
  EXPECT_EQ(full->elements[31].bit, 0x80000000u);
}

}  // namespace
}  // namespace gfxtest

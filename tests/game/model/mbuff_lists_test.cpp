// The mBuff and vBuff list scripts: appending, joining, deleting, removing.
#include <algorithm>

#include "game/model/model_scripts.h"
#include "mesh_env.h"

namespace {

using MBuffLists = GameTest;

int32_t IndexOf(const RValue& v) {
  return static_cast<int32_t>(tql::Real(v));
}

TEST_F(MBuffLists, AddAppendsInPlaceAndCombineJoinsBytes) {
  RValue target = Indices({1});
  RValue source = Indices({2, 3});
  const RValue r = RunWith(tql_Script_mbuff_add, {&target, &source});
  EXPECT_EQ(Reals(target), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(r.array, target.array);
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_add, {RValue(4.0), Indices({2})});
            }),
            "array_copy :: argument 0 is not an array");

  const int32_t a = BytesBuffer(std::vector<uint8_t>(132, 1));
  const int32_t b = BytesBuffer(std::vector<uint8_t>(264, 2));
  Run(tql_Script_mbuff_combine, {RValue(a), RValue(b)});
  // Filled in place: GCC 12 misreads the bounds of a vector's growth by a fill.
  std::vector<uint8_t> expected(396, 2);
  std::fill_n(expected.begin(), 132, uint8_t{1});
  EXPECT_EQ(BufferBytes(a), expected);
  EXPECT_EQ(BufferBytes(b), std::vector<uint8_t>(264, 2));
  // Joined to itself: refused before it is resized.
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_combine, {RValue(b), RValue(b)});
            }),
            "Source and Destination buffers can't be the same");
  EXPECT_EQ(BufferBytes(b).size(), 264u);
}

TEST_F(MBuffLists, DeleteAndRemoveFreeExactlyTheirBuffers) {
  const int32_t a = BytesBuffer({1}), b = BytesBuffer({2}), c = BytesBuffer({3});
  RValue list = Indices({a, b, c});
  const RValue rest = Run(tql_Script_mbuff_remove, {list, RValue(1)});
  EXPECT_EQ(Reals(rest), (std::vector<double>{double(a), double(c)}));
  EXPECT_EQ(Reals(list), (std::vector<double>{double(a), double(b), double(c)}));
  EXPECT_EQ(Buffer_Get(b), nullptr);
  EXPECT_EQ(Run(tql_Script_mbuff_remove, {RValue(a), RValue(0)}).real, -1);
  EXPECT_NE(Buffer_Get(a), nullptr);
  EXPECT_NE(ErrorOf([&] { Run(tql_Script_mbuff_remove, {rest, RValue(5)}); }), "");
  EXPECT_NE(Buffer_Get(c), nullptr);

  const int32_t live = LiveBuffers();
  for (const RValue& nothing : {RValue(-1.0), RValue(RValue::EmptyKind{VALUE_UNDEFINED})}) {
    Run(tql_Script_mbuff_delete, {nothing});
  }
  EXPECT_EQ(LiveBuffers(), live);
  Run(tql_Script_mbuff_delete, {RValue(a)});
  EXPECT_EQ(Buffer_Get(a), nullptr);
  Run(tql_Script_mbuff_delete, {Indices({c})});
  EXPECT_EQ(Buffer_Get(c), nullptr);
}

TEST_F(MBuffLists, VertexBuffersAreDeletedAndRemovedTheSameWay) {
  RunGlobalScripts();
  const RValue format = *GlobalValue("mBuffFormat");
  auto frozen = [&] {
    const RValue vb =
        CallBuiltinByName("vertex_create_buffer_from_buffer", {RValue(MeshBuffer(UnitTriangle())), format});
    return IndexOf(vb);
  };
  const int32_t x = frozen(), y = frozen();
  const RValue rest = Run(tql_Script_vbuff_remove, {Indices({x, y}), RValue(0)});
  EXPECT_EQ(Reals(rest), std::vector<double>{double(y)});
  EXPECT_EQ(VertexBuffer_Get(x), nullptr);
  Run(tql_Script_vbuff_delete, {rest});
  EXPECT_EQ(VertexBuffer_Get(y), nullptr);
  EXPECT_EQ(ErrorOf([&] { Run(tql_Script_vbuff_delete, {RValue(y)}); }),
            "vertex_delete_buffer: Invalid vertex buffer specified");
}

}  // namespace

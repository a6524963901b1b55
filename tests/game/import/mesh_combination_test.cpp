// One part appended to another under a matrix.
#include "game/import/import_scripts.h"
#include "mesh_env.h"

namespace {

using MeshCombination = GameTest;

std::vector<MeshVertex> Tagged(std::vector<MeshVertex> v) {
  for (size_t i = 0; i < v.size(); ++i) {
    v[i].uv = {0.25f * i, 0.5f};
    v[i].tail = {uint8_t(i), 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  }
  return v;
}

TEST_F(MeshCombination, AppendedVerticesAreTransformedCopies) {
  const std::vector<MeshVertex> tri = Tagged(UnitTriangle());
  const struct {
    const char* name;
    std::vector<double> matrix;
    std::array<float, 3> p1, n1;  // vertex 1 of the copy
  } cases[] = {
      {"identity", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0}, {0, 0, 1}},
      {"moved", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1}, {11, 0, 0}, {0, 0, 1}},
      {"scaled", {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1}, {2, 0, 0}, {0, 0, 2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int32_t target = MeshBuffer(UnitTriangle()), source = MeshBuffer(tri);
    RValue m;
    RValueArray* r = RValue_NewArray(&m, 16);
    for (int i = 0; i < 16; ++i) r->items[i].real = c.matrix[i];
    Run(tql_Script_mbuff_combine_ext, {RValue(target), RValue(source), m});
    ASSERT_EQ(Buffer_Get(target)->size, 264);
    EXPECT_EQ(Buffer_Get(target)->position, 264);
    EXPECT_EQ(VertexAt(target, 4).p, c.p1);
    EXPECT_EQ(VertexAt(target, 4).n, c.n1);
    for (int32_t i = 0; i < 3; ++i) {
      EXPECT_EQ(VertexAt(target, 3 + i).uv, tri[i].uv);
      EXPECT_EQ(VertexAt(target, 3 + i).tail, tri[i].tail);
    }
    EXPECT_EQ(BufferBytes(source), MeshBytes(tri));
  }
}

std::vector<MeshVertex> TwoTriangles() {
  std::vector<MeshVertex> v = UnitTriangle();
  const std::vector<MeshVertex> w = v;
  v.insert(v.end(), w.begin(), w.end());
  return v;
}

TEST_F(MeshCombination, OnlyWholeTrianglesTakePart) {
  const RValue identity = Numbers({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
  std::vector<uint8_t> target = MeshBytes(UnitTriangle()), source = MeshBytes(TwoTriangles());
  target.resize(200);
  source.resize(300);
  const int32_t t = BytesBuffer(target), s = BytesBuffer(source);
  Run(tql_Script_mbuff_combine_ext, {RValue(t), RValue(s), identity});
  EXPECT_EQ(Buffer_Get(t)->size, 396);
  // An empty source only cuts the target back to its whole triangles.
  const int32_t u = BytesBuffer(target);
  Run(tql_Script_mbuff_combine_ext, {RValue(u), RValue(BytesBuffer({})), identity});
  EXPECT_EQ(Buffer_Get(u)->size, 132);
  // The same buffer both ways is refused before it is resized.
  const int32_t same = MeshBuffer(UnitTriangle());
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_combine_ext, {RValue(same), RValue(same), identity});
            }),
            "Source and Destination buffers can't be the same");
  EXPECT_EQ(Buffer_Get(same)->size, 132);
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_mbuff_combine_ext, {RValue(same), RValue(t), RValue(1.0)});
            }),
            "array_copy :: argument 2 is not an array");
}

}  // namespace

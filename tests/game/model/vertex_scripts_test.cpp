// The vertex building scripts write standard 36-byte vertices into a vertex
// buffer being built: one point, or checkerboard floors over the room.
#include "core/code/builtin_variables.h"
#include "game/model/model_scripts.h"
#include "mesh_env.h"

TQL_GLOBAL(vbuffer);

namespace {

double g_roomWidth = 0, g_roomHeight = 0;

class VertexScripts : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    Variable_BuiltIn_Register(
        "room_width",
        [](CInstance*, int32_t, RValue* out) { return RValue_AssignReal(out, g_roomWidth), true; }, nullptr);
    Variable_BuiltIn_Register(
        "room_height",
        [](CInstance*, int32_t, RValue* out) { return RValue_AssignReal(out, g_roomHeight), true; }, nullptr);
    RunGlobalScripts();
    vb_ = static_cast<int32_t>(tql::Real(CallBuiltinByName("vertex_create_buffer", {})));
    CallBuiltinByName("vertex_begin", {RValue(vb_), *GlobalValue("mBuffStdFormat")});
    tql::SetGlobal(global_vbuffer, RValue(vb_));
  }
  // The vertices written, ending the buffer.
  struct Written {
    float x, y, z, nx, ny, nz, u, v;
    uint32_t colour;
  };
  std::vector<Written> End() {
    CallBuiltinByName("vertex_end", {RValue(vb_)});
    const VertexBuffer* b = VertexBuffer_Get(vb_);
    std::vector<Written> out(static_cast<size_t>(b->vertexCount));
    if (!out.empty()) std::memcpy(out.data(), b->data, out.size() * sizeof(Written));
    return out;
  }
  void Room(double w, double h) {
    g_roomWidth = w;
    g_roomHeight = h;
  }
  static RValue Undefined() { return RValue(RValue::EmptyKind{VALUE_UNDEFINED}); }
  int32_t vb_ = -1;
};
static_assert(sizeof(float) * 8 + 4 == 36);

TEST_F(VertexScripts, APointIsOneWholeVertex) {
  Run(tql_Script_vertex_add_point,
      {RValue(vb_), RValue(1.5), RValue(2.0), RValue(3.0), RValue(0.0), RValue(1.0), RValue(0.0),
       RValue(0.25), RValue(0.75), RValue(255.9), RValue(0.5)});
  const std::vector<Written> v = End();
  ASSERT_EQ(v.size(), 1u);
  EXPECT_EQ(v[0].x, 1.5f);
  EXPECT_EQ(v[0].ny, 1.0f);
  EXPECT_EQ(v[0].v, 0.75f);
  EXPECT_EQ(v[0].colour, 0x7F0000FFu);  // colour cut to 255, alpha 0.5 * 255 cut to 127
}

TEST_F(VertexScripts, CheckerboardCoversTheRoomInAlternatingTiles) {
  Room(64, 32);
  Run(tql_Script_vertex_add_checkerboard, {});
  std::vector<Written> v = End();
  ASSERT_EQ(v.size(), 12u);
  EXPECT_EQ(v[0].colour & 0xFFFFFF, 16711680u);
  EXPECT_EQ(v[6].colour & 0xFFFFFF, 16777215u);
  const float corners[6][2] = {{0, 0}, {32, 0}, {32, 32}, {32, 32}, {0, 32}, {0, 0}};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(v[i].x, corners[i][0]);
    EXPECT_EQ(v[i].y, corners[i][1]);
    EXPECT_EQ(v[i].nz, 1.0f);
  }
}

TEST_F(VertexScripts, TilesStartInsideTheRoomAndMayReachPastIt) {
  Room(100, 40);
  Run(tql_Script_vertex_add_checkerboard, {RValue(32.0)});
  const std::vector<Written> v = End();
  ASSERT_EQ(v.size(), 48u);
  EXPECT_EQ(v.back().x, 96.0f);  // the last tile starts at (96, 32) and reaches (128, 64)
  EXPECT_EQ(v[v.size() - 4].x, 128.0f);
  EXPECT_EQ(v[v.size() - 4].y, 64.0f);
}

TEST_F(VertexScripts, TexturedCheckerboardTakesItsDefaults) {
  Room(32, 32);
  Run(tql_Script_vertex_add_checkerboard_tex, {Undefined(), RValue(16.0), RValue(255.0), RValue(5.0)});
  Run(tql_Script_vertex_add_checkerboard_tex, {});
  const std::vector<Written> v = End();
  ASSERT_EQ(v.size(), 4u * 6 + 6);
  EXPECT_EQ(v[0].z, 5.0f);
  EXPECT_EQ(v[0].colour & 0xFFFFFF, 255u);
  EXPECT_EQ(v[7].x, 16.0f);  // the second 16-unit tile
  const float uvs[6][2] = {{0, 0}, {1, 0}, {1, 1}, {1, 1}, {0, 1}, {0, 0}};
  for (int i = 0; i < 6; ++i) {
    const Written& w = v[24 + i];  // the default call: one white tile at height 0
    EXPECT_EQ(w.u, uvs[i][0]);
    EXPECT_EQ(w.v, uvs[i][1]);
    EXPECT_EQ(w.z, 0.0f);
    EXPECT_EQ(w.colour, 0xFFFFFFFFu);
  }
}

TEST_F(VertexScripts, TileSizesNotAboveZeroAreRefused) {
  Room(64, 64);
  DebugLines lines;
  for (double s : {0.0, -8.0, 0.000001}) {
    EXPECT_EQ(Run(tql_Script_vertex_add_checkerboard, {RValue(s)}).real, -1);
    EXPECT_EQ(Run(tql_Script_vertex_add_checkerboard_tex, {RValue(vb_), RValue(s)}).real, -1);
  }
  EXPECT_TRUE(lines.Has("Error in script vertex_add_checkerboard: the tile size must be greater than 0"));
  EXPECT_TRUE(lines.Has("Error in script vertex_add_checkerboard_tex: the tile size must be greater than 0"));
  EXPECT_TRUE(End().empty());
}

}  // namespace

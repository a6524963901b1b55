// The generated static models read by the game's own OBJ reader
// (model_load) from a game folder that the content build's writer filled:
// every file loads without an error into three vertices per face line,
// within its triangle budget, inside the box its code places it by (after
// the reader's swap of y and z), with unit normals and texture coordinates
// that stay on the page; every face of every generated model, the houses
// too, faces the way its normal points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "content/facility/facility_rooms.h"
#include "content/models/prop_models.h"
#include "draw/graphics/vertex_buffer.h"
#include "game/common/game_assets.h"
#include "startup/startup_env.h"

namespace {

using props::PropModel;

struct Vertex {
  float pos[3], normal[3];
  uint8_t colour[4];
  float uv[2];
};
static_assert(sizeof(Vertex) == 36, "the director's vertex");

int FaceLines(const std::string& text) {
  std::istringstream in(text);
  int n = 0;
  for (std::string line; std::getline(in, line);) n += line.rfind("f ", 0) == 0;
  return n;
}

class PropModelsLoad : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    PlaceDirector();
    std::string error;
    ASSERT_TRUE(props::Props_Write((folder_.path() / "models").string(), folder_.path().string(), &error))
        << error;
  }
  // The name the game opens the model by.
  static std::string GameName(const PropModel& m) {
    return &m == &props::kTopLevelModel ? std::string(m.file) : std::string("models\\") + m.file;
  }
  static std::vector<Vertex> Vertices(const RValue& buffer) {
    std::vector<Vertex> out;
    VertexBuffer* vb = buffer.Kind() == VALUE_REAL ? VertexBuffer_Get(RValue_AsInt32(&buffer)) : nullptr;
    if (!vb) return out;
    out.resize(static_cast<size_t>(vb->vertexCount));
    if (!out.empty()) std::memcpy(out.data(), vb->data, out.size() * sizeof(Vertex));
    return out;
  }
};

TEST_F(PropModelsLoad, EveryModelReadsIntoWholeTrianglesInsideItsBox) {
  std::vector<const PropModel*> all;
  for (int k = 0; k < props::kPropModelCount; ++k) all.push_back(&props::kPropModels[k]);
  all.push_back(&props::kTopLevelModel);
  for (const PropModel* m : all) {
    SCOPED_TRACE(m->file);
    RValue buffer;
    const std::string error =
        ErrorOf([&] { buffer = Run(tql_Script_model_load, {RValue(GameName(*m).c_str())}); });
    ASSERT_EQ(error, "");
    const int faces = FaceLines(props::Props_Text(*m));
    ASSERT_GT(faces, 0);
    EXPECT_LE(faces, m->budget);
    const std::vector<Vertex> vertices = Vertices(buffer);
    ASSERT_EQ(vertices.size(), static_cast<size_t>(faces) * 3);
    for (const Vertex& v : vertices) {
      // The reader swapped y and z: the room's y is the file's z.
      EXPECT_GE(v.pos[0], m->box.min.x - 1e-3);
      EXPECT_LE(v.pos[0], m->box.max.x + 1e-3);
      EXPECT_GE(v.pos[1], m->box.min.z - 1e-3);
      EXPECT_LE(v.pos[1], m->box.max.z + 1e-3);
      EXPECT_GE(v.pos[2], m->box.min.y - 1e-3);
      EXPECT_LE(v.pos[2], m->box.max.y + 1e-3);
      EXPECT_NEAR(std::hypot(v.normal[0], v.normal[1], v.normal[2]), 1, 1e-3);
      for (float t : v.uv) {
        EXPECT_GE(t, 0);
        EXPECT_LE(t, 1);
      }
    }
  }
  // The key is read 40 times at start-up: it stays small.
  EXPECT_LE(props::kPropModels[0].budget, 100);
}

// A face the scene keeps is wound as every prop mesh is: its corners, as the
// reader leaves them in the room's axes (whose y runs down the screen), turn
// against its normal (the cross product of its edges points away from it).
// One wound the other way is culled from the side it should show.
TEST_F(PropModelsLoad, EveryFaceOfEveryGeneratedModelFacesItsNormal) {
  std::string error;
  ASSERT_TRUE(Facility_WriteModels((folder_.path() / "models").string(), &error)) << error;
  std::vector<std::string> names(std::begin(game_assets::kObjModelFiles),
                                 std::end(game_assets::kObjModelFiles));
  names.push_back(game_assets::kGenericModelFile);
  for (const std::string& file : names) {
    SCOPED_TRACE(file);
    const std::string name = file == game_assets::kGenericModelFile ? file : "models\\" + file;
    RValue buffer;
    ASSERT_EQ(ErrorOf([&] { buffer = Run(tql_Script_model_load, {RValue(name.c_str())}); }), "");
    const std::vector<Vertex> v = Vertices(buffer);
    ASSERT_FALSE(v.empty());
    int wrong = 0, floors = 0;
    for (size_t k = 0; k + 2 < v.size(); k += 3) {
      const float* a = v[k].pos;
      const float* b = v[k + 1].pos;
      const float* c = v[k + 2].pos;
      const double e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]},
                   e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
      const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                           e1[0] * e2[1] - e1[1] * e2[0]};
      const double length = std::hypot(n[0], n[1], n[2]);
      if (length < 1e-9) continue;  // a sphere's pole: nothing to see
      const float* normal = v[k].normal;
      const double along = (n[0] * normal[0] + n[1] * normal[1] + n[2] * normal[2]) / length;
      if (along > -0.5) ++wrong;
      // The houses' floors lie at height 0 and face up (the room's z).
      if (file.find("house") != std::string::npos || file.find("manor") != std::string::npos)
        if (a[2] == 0 && b[2] == 0 && c[2] == 0) floors += normal[2] > 0 && n[2] < 0;
    }
    EXPECT_EQ(wrong, 0) << "of " << v.size() / 3 << " faces";
    if (file == "house.obj") {
      EXPECT_GT(floors, 10);
    }
  }
}

}  // namespace

// The generated static models read by the game's own OBJ reader
// (model_load) from a game folder that the content build's writer filled:
// every file loads without an error into three vertices per face line,
// within its triangle budget, inside the box its code places it by (after
// the reader's swap of y and z), with unit normals and texture coordinates
// that stay on the page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>

#include "content/models/prop_models.h"
#include "draw/vertex_buffer.h"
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
    ASSERT_TRUE(props::Props_Write((folder_.path() / "models").string(), folder_.path().string(), &error)) << error;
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
    const std::string error = ErrorOf([&] { buffer = Run(tql_Script_model_load, {RValue(GameName(*m).c_str())}); });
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

}  // namespace

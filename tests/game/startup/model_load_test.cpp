// The game's OBJ reader: what one face writes, what it skips, and how bad
// files end in the runtime's own errors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "draw/graphics/vertex_buffer.h"
#include "ds/collections/ds_registry.h"
#include "startup_env.h"

namespace {

struct Vertex {
  float pos[3], normal[3];
  uint8_t colour[4];
  float uv[2];
};
static_assert(sizeof(Vertex) == 36);

class GameObjReader : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    PlaceDirector();
  }
  RValue Load(const std::string& text) {
    WriteText("models/test.obj", text);
    return Run(tql_Script_model_load, {RValue("models\\test.obj")});
  }
  static std::vector<Vertex> Vertices(const RValue& buffer) {
    std::vector<Vertex> out;
    VertexBuffer* vb = VertexBuffer_Get(RValue_AsInt32(&buffer));
    if (!vb) return out;
    out.resize(static_cast<size_t>(vb->vertexCount));
    if (!out.empty()) std::memcpy(out.data(), vb->data, out.size() * sizeof(Vertex));
    return out;
  }
  // The error loading the text raises, or "" when it loads.
  std::string ErrorLoading(const std::string& text) {
    return ErrorOf([&] { Load(text); });
  }
};

TEST_F(GameObjReader, OneFaceSwapsAxesFlipsVAndIsWhite) {
  const RValue buffer = Load("v 1 2 3\nvt 0.25 0.75\nvn 0 1 0\nf 1/1/1 1/1/1 1/1/1\n");
  const std::vector<Vertex> v = Vertices(buffer);
  ASSERT_EQ(v.size(), 3u);
  for (const Vertex& x : v) {
    EXPECT_EQ(std::vector<float>(x.pos, x.pos + 3), (std::vector<float>{1, 3, 2}));
    EXPECT_EQ(std::vector<float>(x.normal, x.normal + 3), (std::vector<float>{0, 0, 1}));
    EXPECT_EQ(std::vector<int>(x.colour, x.colour + 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(std::vector<float>(x.uv, x.uv + 2), (std::vector<float>{0.25f, 0.25f}));
  }
  VertexBuffer* vb = VertexBuffer_Get(RValue_AsInt32(&buffer));
  EXPECT_FALSE(vb->frozen);
  // The normal path gives its lists and its file back.
  EXPECT_EQ(Call("ds_exists", {RValue(0), RValue(2)}).real, 0);                  // ds_type_list
  EXPECT_EQ(Call("file_text_open_read", {RValue("models\\test.obj")}).real, 1);  // the first slot again
}

TEST_F(GameObjReader, NumbersConvertAsRealConvertsThem) {
  // Exponents, hex, a leading point and leading zeros in the indices.
  const std::vector<Vertex> v =
      Vertices(Load("v 1e1 0x10 .5\nvt 1 0\nvn -0 0 1\nf 001/1/01 1/1/1 01/001/1\n"));
  ASSERT_EQ(v.size(), 3u);
  EXPECT_EQ(std::vector<float>(v[0].pos, v[0].pos + 3), (std::vector<float>{10, 0.5f, 16}));
  EXPECT_EQ(std::vector<float>(v[2].uv, v[2].uv + 2), (std::vector<float>{1, 1}));
}

TEST_F(GameObjReader, DecimalsReadAsTheGeneralConversionReadsThem) {
  // Plain decimals on both sides of 15 digits, signs, points at either
  // end, and a second point (real() reads the number before it).
  const char* kTexts[] = {"-0.0000",
                          "0.1",
                          "-.25",
                          "7.",
                          "123456789012345",
                          "1234567890.123456",
                          "0.000000000000001",
                          "-0.7071",
                          "2.5.5",
                          "00012.50",
                          "99999999999999.9",
                          "0.30000000000000004",
                          "-1.6000"};
  std::string text = "vt 0 0\nvn 0 0 1\n";
  for (const char* t : kTexts) text += std::string("v ") + t + " 0 0\n";
  for (size_t k = 1; k <= std::size(kTexts); ++k) {
    const std::string c = std::to_string(k) + "/1/1";
    text += "f " + c + " " + c + " " + c + "\n";
  }
  const std::vector<Vertex> v = Vertices(Load(text));
  ASSERT_EQ(v.size(), 3 * std::size(kTexts));
  for (size_t k = 0; k < std::size(kTexts); ++k) {
    const float expected = static_cast<float>(std::strtod(kTexts[k], nullptr));
    EXPECT_EQ(v[3 * k].pos[0], expected) << kTexts[k];
    EXPECT_EQ(std::signbit(v[3 * k].pos[0]), std::signbit(expected)) << kTexts[k];
  }
}

TEST_F(GameObjReader, OnlyThreeCornersAndOnlyExactKeywordsCount) {
  const char* kSquare =
      "# a square, a commented position and keywords that are not the reader's\r\n"
      "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\n"
      "#v 9 9 9\nV 8 8 8\nvp 1 1\nvt 0 0\nvt 1 0\nvt 1 1\nvn 0 0 1\n"
      "o square\ng group\nusemtl red\ns 1\n\n"
      "f 1/1/1 2/2/1 3/3/1 4/1/1\n";
  const std::vector<Vertex> v = Vertices(Load(kSquare));
  ASSERT_EQ(v.size(), 3u);
  const float expected[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(std::vector<float>(v[i].pos, v[i].pos + 3), std::vector<float>(expected[i], expected[i] + 3))
        << i;
  EXPECT_EQ(v[2].uv[1], 0.0f);  // 1 - 1
  // Faces after the first keep file order; a file without faces is empty.
  EXPECT_EQ(Vertices(Load("v 1 2 3\nvt 0 0\nvn 0 0 1\n")).size(), 0u);
  EXPECT_EQ(Vertices(Load("")).size(), 0u);
}

TEST_F(GameObjReader, BadFilesEndInTheRuntimesErrors) {
  const char* kHead = "v 1 2 3\nvt 0 0\nvn 0 0 1\n";
  const struct {
    const char* what;
    std::string text;
    const char* error;
  } cases[] = {
      {"bad number", "v 1 x 3\n", "unable to convert string \"x\" to number"},
      {"two spaces", "v 1  2 3\n", "unable to convert string \"\" to number"},
      {"a lone minus", "v 1 - 3\n", "unable to convert string \"-\" to number"},
      {"a lone point", "v . 2 3\n", "unable to convert string \".\" to number"},
      {"a minus and a point", "v 1 2 -.\n", "unable to convert string \"-.\" to number"},
      {"missing term", "v 1 2\n", "index out of bounds request 3 maximum size is 3"},
      {"a//c", std::string(kHead) + "f 1//1 1//1 1//1\n", "unable to convert string \"\" to number"},
      {"one slash", std::string(kHead) + "f 1/1 1/1 1/1\n",
       "index out of bounds request 2 maximum size is 2"},
      {"index 0", std::string(kHead) + "f 0/1/1 1/1/1 1/1/1\n", "incorrect type (undefined)"},
      {"index below 0", std::string(kHead) + "f -1/1/1 1/1/1 1/1/1\n", "incorrect type (undefined)"},
      {"index too large", std::string(kHead) + "f 1/1/1 1/1/2 1/1/1\n", "incorrect type (undefined)"},
      {"two corners", std::string(kHead) + "f 1/1/1 1/1/1\n",
       "index out of bounds request 3 maximum size is 3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string error = ErrorLoading(c.text);
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    Call("file_text_close", {RValue(1)});  // the error path leaves the file open
    DS_FreeAll();                          // and the lists alive
  }
  EXPECT_NE(ErrorOf([] {
              Run(tql_Script_model_load, {RValue("models\\absent.obj")});
            }).find("File is not opened for reading."),
            std::string::npos);
}

TEST_F(GameObjReader, NoDirectorIsTheMissingInstanceError) {
  Instance_ModelHooks() = InstanceModelHooks{};
  const std::string error = ErrorLoading("v 1 2 3\n");
  EXPECT_NE(error.find("Unable to find any instance for object index '51'"), std::string::npos) << error;
}

}  // namespace

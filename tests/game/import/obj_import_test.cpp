// OBJ lines, faces and whole texts read into library vertices.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "game/import/import_scripts.h"
#include "game/import/obj_reader.h"
#include "game/model/model_scripts.h"
#include "io/files/save_area.h"
#include "mesh_env.h"

namespace {

using ObjImport = GameTest;

int32_t TextBuffer(const std::string& text) {
  return BytesBuffer(std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<obj::Corner> Face(const std::string& line) {
  std::vector<obj::Corner> out;
  std::string error;
  EXPECT_TRUE(obj::ReadFace(line, &out, &error)) << line << ": " << error;
  return out;
}

TEST_F(ObjImport, NumberLinesReadEveryField) {
  const struct {
    const char* line;
    std::vector<double> numbers;
  } cases[] = {
      {"v 1 2 3\n", {1, 2, 3}},
      {"vt 0.5 1\r\n", {0.5, 1}},
      {"v 1.5e2 -3 0x10\n", {150, -3, 16}},
      {"v 1 2 3 0.5 0.25 1\n", {1, 2, 3, 0.5, 0.25, 1}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Reals(Run(tql_Script__mbuff_read_obj_line, {RValue(c.line)})), c.numbers) << c.line;
  }
  // A blank before the line end leaves an empty last field.
  EXPECT_EQ(ErrorOf([] { Run(tql_Script__mbuff_read_obj_line, {RValue("v 1 2 3 \n")}); }),
            "unable to convert string \"\n\" to float");
}

TEST_F(ObjImport, FacesBecomeReversedFansOfPositionNormalTexture) {
  using C = std::vector<obj::Corner>;
  EXPECT_EQ(Face("f 1 2 3\n"), (C{{2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(Face("f 1/2/3 4/5/6 7/8/9\n"), (C{{6, 8, 7}, {3, 5, 4}, {0, 2, 1}}));
  EXPECT_EQ(Face("f 1//3 1/2 1/2/3/4\n"), (C{{0, 0, 0}, {0, 0, 1}, {0, 2, 0}}));
  EXPECT_EQ(Face("f -1 -2 -3\n"), Face("f 1 2 3\n"));
  EXPECT_EQ(Face("f 1 2 3 4\n"), (C{{3, 0, 0}, {2, 0, 0}, {0, 0, 0}, {2, 0, 0}, {1, 0, 0}, {0, 0, 0}}));
  EXPECT_EQ(Face("f 1 2\n"), C{});
  EXPECT_EQ(Face("f 1 2 3 "), Face("f 1 2 3"));
  // Through the script: one list entry per corner, in that order.
  const RValue list = CallBuiltinByName("ds_list_create", {});
  Run(tql_Script__mbuff_read_obj_face, {list, RValue("f 1/2/3 4/5/6 7/8/9\n")});
  EXPECT_EQ(CallBuiltinByName("ds_list_size", {list}).real, 3);
  EXPECT_EQ(Reals(CallBuiltinByName("ds_list_find_value", {list, RValue(0)})),
            (std::vector<double>{6, 8, 7}));
}

TEST_F(ObjImport, TwoMaterialsLoadAsTwoPartsWithSwappedAxesAndFlippedV) {
  // A face before any material use stays in part 0; the last line has no line end.
  const std::string text =
      "# two materials\nmtllib scene.final.mtl\n"
      "v 1 2 3\nv 4 5 6\nv 7 8 9\nvn 0 1 0\nvt 0.25 0.75\n"
      "f 1/1/1 2/1/1 3/1/1\n"
      "usemtl A\r\nf 1/1/1 2/1/1 3/1/1\n"
      "usemtl B\nf 3 2 1\n"
      "usemtl A\nf 1//1 2//1 3//1";
  const int32_t buffer = TextBuffer(text);
  const RValue r =
      Run(tql_Script_mbuff_load_obj_from_buffer, {RValue(buffer), RValue_Undefined, RValue(false)});
  ASSERT_TRUE(tql::IsArray(r));
  const RValue& mbuff = tql::Element(r, 0);
  EXPECT_EQ(tql::Element(r, 1).array->length, 0);
  ASSERT_EQ(mbuff.array->length, 2);
  const auto a = static_cast<int32_t>(tql::ElementReal(mbuff, 0));
  const auto b = static_cast<int32_t>(tql::ElementReal(mbuff, 1));
  EXPECT_EQ(Buffer_Get(a)->size, 9 * 44);
  EXPECT_EQ(Buffer_Get(a)->position, 9 * 44);
  EXPECT_EQ(Buffer_Get(b)->size, 3 * 44);
  // Corner order 3, 2, 1 of the face: vertex 0 of part 0 is OBJ vertex 3.
  const MeshVertex v = VertexAt(a, 0);
  EXPECT_EQ(v.p, (std::array<float, 3>{7, 9, 8}));
  EXPECT_EQ(v.n, (std::array<float, 3>{0, 0, 1}));
  EXPECT_EQ(v.uv, (std::array<float, 2>{0.25f, 0.25f}));
  EXPECT_EQ(v.tail, (std::array<uint8_t, 12>{255, 255, 255, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
  EXPECT_EQ(VertexAt(b, 0).p, (std::array<float, 3>{1, 3, 2}));
  // "//" corners take the texture default index 0 too: the one vt line.
  EXPECT_EQ(VertexAt(a, 8).uv, (std::array<float, 2>{0.25f, 0.25f}));

  obj::Model model;
  ASSERT_TRUE(obj::Read(text, &model));
  EXPECT_EQ(model.materials, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(model.library, "scene.mtl");
}

TEST_F(ObjImport, IndicesThatFindNothingTakeTheDefaults) {
  const struct {
    const char* text;
    int32_t parts, corners;
    std::array<float, 3> p, n;
    std::array<float, 2> uv;
  } cases[] = {
      {"f 1 2 3\n", 1, 3, {0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}},
      {"v 1 2 3\nf 1 2 9\n", 1, 3, {0, 0, 0}, {0, 1, 0}, {0.5f, 0.5f}},
      {"v 1 2 3\nf 1/7/7 1/0/0 1/-9/-9\n", 1, 3, {1, 3, 2}, {0, 1, 0}, {0.5f, 0.5f}},
      {"", 1, 0, {}, {}, {}},
      {"usemtl A\n", 1, 0, {}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    RValue r;
    ASSERT_EQ(ErrorOf([&] {
                // An empty text: a buffer holding only its end byte.
                const int32_t b = *c.text ? TextBuffer(c.text) : BytesBuffer({0});
                r = Run(tql_Script_mbuff_load_obj_from_buffer, {RValue(b), RValue(""), RValue(false)});
              }),
              "");
    const RValue& mbuff = tql::Element(r, 0);
    ASSERT_EQ(mbuff.array->length, c.parts);
    const auto part = static_cast<int32_t>(tql::ElementReal(mbuff, 0));
    ASSERT_EQ(Buffer_Get(part)->size, c.corners * 44);
    if (c.corners == 0) continue;
    EXPECT_EQ(VertexAt(part, 0).p, c.p);
    EXPECT_EQ(VertexAt(part, 0).n, c.n);
    EXPECT_EQ(VertexAt(part, 0).uv, c.uv);
  }
}

TEST_F(ObjImport, DamagedTextsStopWithAnErrorAndMakeNoBuffers) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"v 1 2 3\nf 1/ 1/ 1/\n", "unable to convert string \"\n\" to float"},
      {"v 1 2 3\nf 1 1/ 1\n", "unable to convert string \" \" to float"},
      {"v 1 2 3\nf /1 1 1\n", "unable to convert string \"\" to float"},
      {"v 1 x 3\n", "unable to convert string \"x \" to float"},
      {"v 1 2\nf 1 1 1\n", "index out of bounds request 2 maximum size is 2"},
      {"vt 1\nf 1/1 1/1 1/1\n", "index out of bounds request 1 maximum size is 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t buffer = TextBuffer(c.text);
    const int32_t before = LiveBuffers();
    EXPECT_EQ(ErrorOf([&] {
                Run(tql_Script_mbuff_load_obj_from_buffer, {RValue(buffer), RValue(""), RValue(false)});
              }),
              c.error);
    EXPECT_EQ(LiveBuffers(), before);
  }
  EXPECT_EQ(ErrorOf([] { Run(tql_Script_mbuff_load_obj_from_buffer, {RValue(99)}); }),
            "Illegal Buffer Index 99");
}

TEST_F(ObjImport, FilesLoadAsTheBufferReaderReadsThem) {
  RunGlobalScripts();
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kk_obj_import_" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  LoadSaveRoots saved = LoadSave_Roots();
  LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = folder.string() + "/";
  const std::string text = "v 1 2 3\nv 4 5 6\nv 7 8 9\nf 1 2 3\n";
  std::ofstream(folder / "tri.obj") << text;
  const RValue mbuff = Run(tql_Script_mbuff_load_obj, {RValue("tri.obj")});
  ASSERT_TRUE(tql::IsArray(mbuff));
  const RValue direct =
      Run(tql_Script_mbuff_load_obj_from_buffer, {RValue(TextBuffer(text)), RValue_Undefined, RValue(false)});
  EXPECT_EQ(BufferBytes(static_cast<int32_t>(tql::ElementReal(mbuff, 0))),
            BufferBytes(static_cast<int32_t>(tql::ElementReal(tql::Element(direct, 0), 0))));
  const RValue vbuff = Run(tql_Script_vbuff_load_obj, {RValue("tri.obj")});
  EXPECT_EQ(tql::IsArray(vbuff) ? vbuff.array->length : 0, 1);
  // A saved mBuff loads back whole.
  Run(tql_Script_mbuff_save, {mbuff, RValue("tri.mbuff")});
  const RValue back = Run(tql_Script_mbuff_load, {RValue("tri.mbuff")});
  ASSERT_TRUE(tql::IsArray(back));
  EXPECT_EQ(BufferBytes(static_cast<int32_t>(tql::ElementReal(back, 0))),
            BufferBytes(static_cast<int32_t>(tql::ElementReal(mbuff, 0))));
  LoadSave_Roots() = saved;
  std::filesystem::remove_all(folder);
}

}  // namespace

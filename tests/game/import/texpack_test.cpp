// Texture packs, material libraries and BMP files. The sprite makers,
// surfaces and message box are stand-ins that record what reached them, so
// the tests see which image was loaded, which colour painted and which
// pixels copied, without a window.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "core/code/builtin_table.h"
#include "game/import/bmp_reader.h"
#include "game/import/import_scripts.h"
#include "io/files/save_area.h"
#include "mesh_env.h"

namespace {

struct Record {
  std::vector<std::string> messages, spritesAdded;
  std::vector<std::pair<double, double>> clears;  // colour, alpha
  std::vector<uint8_t> surfacePixels;
  double surfaceW = 0, surfaceH = 0;
  int32_t nextSprite = 10;
};
Record g_record;

std::string TextArg(RValue* a, int argc, int i) {
  return i < argc && a[i].Kind() == VALUE_STRING ? a[i].Text() : "";
}

const std::map<std::string, TQL_BuiltinFunction>& StandIns() {
  static const std::map<std::string, TQL_BuiltinFunction> table = {
      {"show_message", [](RValue&, CInstance*, CInstance*, int argc,
                          RValue* a) { g_record.messages.push_back(TextArg(a, argc, 0)); }},
      {"sprite_add",
       [](RValue& r, CInstance*, CInstance*, int argc, RValue* a) {
         // Resolved as the file layer resolves a name to read: the save
         // area first, then the game's folder; either separator.
         char path[1024];
         const std::string name = TextArg(a, argc, 0);
         bool found =
             LoadSave_GetSavePath(path, sizeof path, name.c_str()) == 0 && std::filesystem::exists(path);
         if (!found)
           found =
               LoadSave_GetBundlePath(path, sizeof path, name.c_str()) == 0 && std::filesystem::exists(path);
         if (found) g_record.spritesAdded.push_back(std::filesystem::path(path).filename().string());
         RValue_AssignReal(&r, found ? g_record.nextSprite++ : -1);
       }},
      {"sprite_create_from_surface",
       [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(&r, g_record.nextSprite++); }},
      {"surface_create",
       [](RValue& r, CInstance*, CInstance*, int, RValue* a) {
         g_record.surfaceW = tql::Real(a[0]);
         g_record.surfaceH = tql::Real(a[1]);
         RValue_AssignReal(&r, 3);
       }},
      {"surface_set_target", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"surface_reset_target", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"surface_free", [](RValue&, CInstance*, CInstance*, int, RValue*) {}},
      {"draw_clear_alpha",
       [](RValue&, CInstance*, CInstance*, int, RValue* a) {
         g_record.clears.push_back({tql::Real(a[0]), tql::Real(a[1])});
       }},
      {"buffer_set_surface", [](RValue&, CInstance*, CInstance*, int,
                                RValue* a) { g_record.surfacePixels = BufferBytes(int32_t(a[0].real)); }},
  };
  return table;
}

class TexPack : public GameTest {
 protected:
  void SetUp() override {
    GameCode_RegisterBuiltins();
    standIns_.Install(StandIns());
    GameTest::SetUp();
    RunGlobalScripts();
    g_record = Record();
    folder_ = std::filesystem::temp_directory_path() / ("kk_texpack_" + std::to_string(getpid()));
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ / "textures");
    saved_ = LoadSave_Roots();
    LoadSave_Roots().saveArea = LoadSave_Roots().gameDirectory = folder_.string() + "/";
  }
  void TearDown() override {
    LoadSave_Roots() = saved_;
    std::filesystem::remove_all(folder_);
    standIns_.Restore();
    GameTest::TearDown();
  }
  void Write(const std::string& name, const std::string& bytes) {
    std::ofstream(folder_ / name, std::ios::binary) << bytes;
  }
  // Names as game code gives them: relative to the game's folders.
  static std::string Path(const std::string& name) { return name; }

  std::filesystem::path folder_;
  LoadSaveRoots saved_;
  BuiltinStandIns standIns_;
};

// A BMP file built byte by byte: header, then the given pixel bytes at offset.
std::string Bmp(uint32_t w, uint32_t h, uint16_t bpp, const std::vector<uint8_t>& pixels,
                uint32_t compression = 0, uint32_t offset = 54) {
  std::string s = "BM";
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    s.push_back(char(v));
    s.push_back(char(v >> 8));
  };
  u32(offset + uint32_t(pixels.size()));
  u32(0);
  u32(offset);
  u32(40);
  u32(w);
  u32(h);
  u16(1);
  u16(bpp);
  u32(compression);
  for (int i = 0; i < 5; ++i) u32(0);
  s.resize(offset, '\0');
  s.append(pixels.begin(), pixels.end());
  return s;
}

bmp::Fault DecodeText(const std::string& s, bmp::Image* image) {
  return bmp::Decode(reinterpret_cast<const uint8_t*>(s.data()), s.size(), image);
}

TEST_F(TexPack, PacksGrowShrinkAndShareSprites) {
  RValue pack = Run(tql_Script_texpack_create, {RValue(7)});
  RValue five(5.0), minusOne(-1.0);
  for (double i = 0; i < 3; ++i) EXPECT_EQ(RunWith(tql_Script_texpack_add_sprite, {&pack, &five}).real, i);
  EXPECT_EQ(Reals(pack), (std::vector<double>{5, 5, 5}));
  RValue index(3.0), sprite(9.0);
  EXPECT_TRUE(RunWith(tql_Script_texpack_replace_sprite, {&pack, &index, &sprite}).IsUndefined());
  EXPECT_EQ(Reals(pack), (std::vector<double>{5, 5, 5, 9}));
  const RValue abc = Numbers({1, 2, 3});
  for (const auto& [at, rest] :
       std::vector<std::pair<double, std::vector<double>>>{{0, {2, 3}}, {1, {1, 3}}, {2, {1, 2}}})
    EXPECT_EQ(Reals(Run(tql_Script_texpack_remove_sprite, {abc, RValue(at)})), rest);
  EXPECT_EQ(Reals(abc), (std::vector<double>{1, 2, 3}));
  EXPECT_EQ(Reals(Run(tql_Script_texpack_remove_sprite, {Numbers({4}), RValue(0)})), std::vector<double>{});
  EXPECT_NE(ErrorOf([&] { Run(tql_Script_texpack_remove_sprite, {abc, RValue(3)}); }), "");
  EXPECT_NE(ErrorOf([&] { RunWith(tql_Script_texpack_replace_sprite, {&pack, &minusOne, &sprite}); }), "");
  const RValue target = Numbers({1, 2, 3}), source = Numbers({4, 5});
  const RValue joined = Run(tql_Script_texpack_add_texpack, {target, source});
  EXPECT_EQ(joined.array, target.array);
  EXPECT_EQ(Reals(target), (std::vector<double>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Reals(source), (std::vector<double>{4, 5}));
}

TEST_F(TexPack, SpritesLoadByLowerCasedExtension) {
  Write("wall.PNG", "png bytes");
  DebugLines lines;
  const RValue sprite = Run(tql_Script_texpack_load_sprite, {RValue(Path("wall.PNG").c_str())});
  EXPECT_EQ(sprite.real, 10);
  const RValue map = *GlobalValue("TexMapExternalSprite");
  EXPECT_TRUE(tql::Truthy(CallBuiltinByName("ds_map_find_value", {map, sprite})));
  for (const char* name : {"wall.tga", "missing.png", "missing.bmp", "noext"}) {
    EXPECT_EQ(Run(tql_Script_texpack_load_sprite, {RValue(Path(name).c_str())}).real, -1) << name;
    EXPECT_TRUE(
        lines.Has(std::string("ERROR in script texpack_load_sprite: Could not load sprite ") + name + "\n"))
        << lines.text();
  }
  EXPECT_EQ(CallBuiltinByName("ds_map_size", {map}).real, 1);
}

TEST_F(TexPack, MaterialColoursAndImagesReachThePack) {
  Write("stone.png", "png");
  Write("textures/brick wall.jpg", "jpg");
  Write("scene.mtl",
        "newmtl Tex\n\tKa 1 1 1\nmap_Kd stone.png\n"
        "newmtl Share\nmap_Ka other\\stone.png\n"
        "newmtl Sub\nmap_Kd sub\\brick wall.jpg\n"
        "newmtl Orange\nKa 1 0.5 0\n"
        "newmtl Half\nd 0.5\n"
        "newmtl Gone\nmap_Kd gone.tga\n");
  DebugLines lines;
  const RValue pack = Run(tql_Script_texpack_load_mtl,
                          {RValue(Path("scene.mtl").c_str()), [] {
                             RValue names;
                             RValue_NewArray(&names, 7);
                             const char* n[] = {"Tex", "Share", "Sub", "Orange", "Half", "Gone", "Nobody"};
                             for (int i = 0; i < 7; ++i) tql::SetElement(names, i, RValue(n[i]));
                             return names;
                           }()});
  // stone is loaded once (sprite 10), the brick from textures\ (11), then
  // the two colour sprites (12, 13).
  EXPECT_EQ(Reals(pack), (std::vector<double>{10, 10, 11, 12, 13, -1, -1}));
  EXPECT_EQ(g_record.spritesAdded, (std::vector<std::string>{"stone.png", "brick wall.jpg"}));
  EXPECT_EQ(g_record.clears, (std::vector<std::pair<double, double>>{{32767, 1}, {0, 0.5}}));
  EXPECT_EQ(g_record.surfaceW, 4);
  EXPECT_TRUE(lines.Has("Could not load sprite gone.tga")) << lines.text();

  // A library that does not open: one message and an empty pack.
  DebugLines more;
  EXPECT_EQ(Run(tql_Script_texpack_load_mtl, {RValue(Path("none.mtl").c_str()), Numbers({})}).array->length,
            0);
  EXPECT_TRUE(more.Has("ERROR in script texpack_load_mtl: Failed to load mtl file "));
  EXPECT_FALSE(more.Has("Loading mtl file"));
  // A colour line short of numbers stops with the index error.
  Write("short.mtl", "newmtl A\nKa 1 1\n");
  EXPECT_EQ(ErrorOf([&] {
              Run(tql_Script_texpack_load_mtl, {RValue(Path("short.mtl").c_str()), Numbers({})});
            }),
            "index out of bounds request 3 maximum size is 3");
}

TEST_F(TexPack, ObjMaterialsLoadFromTheObjFolder) {
  Write("red.mtl", "newmtl Red\nKa 1 0 0\n");
  const std::string text = "mtllib red.mtl\nv 0 0 0\nusemtl Red\nf 1 1 1\n";
  const RValue r = Run(tql_Script_mbuff_load_obj_from_buffer,
                       {RValue(BytesBuffer(std::vector<uint8_t>(text.begin(), text.end()))),
                        RValue(Path("model.obj").c_str())});
  EXPECT_EQ(Reals(tql::Element(r, 1)), (std::vector<double>{10}));
  EXPECT_EQ(g_record.clears, (std::vector<std::pair<double, double>>{{255, 1}}));
}

TEST_F(TexPack, BmpPixelsComeOutRgbaInStoredRowOrder) {
  // 2 x 2, 24 bits: rows of two BGR pixels and two padding bytes.
  const std::string rgb = Bmp(2, 2, 24, {1, 2, 3, 4, 5, 6, 0xEE, 0xEE, 7, 8, 9, 10, 11, 12, 0xEE, 0xEE});
  bmp::Image image;
  ASSERT_EQ(DecodeText(rgb, &image), bmp::Fault::kNone);
  EXPECT_EQ(image.rgba, (std::vector<uint8_t>{3, 2, 1, 255, 6, 5, 4, 255, 9, 8, 7, 255, 12, 11, 10, 255}));
  // 32 bits keep their alpha; a longer header moves the pixels.
  ASSERT_EQ(DecodeText(Bmp(1, 2, 32, {1, 2, 3, 0, 4, 5, 6, 128}, 0, 70), &image), bmp::Fault::kNone);
  EXPECT_EQ(image.rgba, (std::vector<uint8_t>{3, 2, 1, 0, 6, 5, 4, 128}));
  // Through the script: the pixels reach a surface of the file's size.
  Write("tile.bmp", rgb);
  EXPECT_EQ(Run(tql_Script__load_bmp, {RValue(Path("tile.bmp").c_str())}).real, 10);
  EXPECT_EQ(g_record.surfacePixels, image.rgba.empty() ? image.rgba
                                                       : std::vector<uint8_t>({3, 2, 1, 255, 6, 5, 4, 255, 9,
                                                                               8, 7, 255, 12, 11, 10, 255}));
  EXPECT_EQ(g_record.surfaceW, 2);
  EXPECT_EQ(Run(tql_Script_texpack_load_sprite, {RValue(Path("tile.bmp").c_str())}).real, 11);
}

TEST_F(TexPack, DamagedBmpFilesGiveTheirMessageAndMinusOne) {
  const std::string good = Bmp(2, 2, 24, std::vector<uint8_t>(16));
  const struct {
    const char* name;
    std::string bytes;
    std::string message;
  } cases[] = {
      {"lower.bmp", "bm" + good.substr(2), "File is not a BMP\n"},
      {"8bit.bmp", Bmp(2, 2, 8, std::vector<uint8_t>(8)),
       "File must be true color (24 or 32 bpp)\nFailed to load file: %\nThis file has 8 bpp"},
      {"masks.bmp", Bmp(1, 1, 32, std::vector<uint8_t>(4), 3), "Compressed BMP is not supported\n"},
      {"header.bmp", good.substr(0, 30), "File is not a BMP\n"},
      {"rows.bmp", Bmp(2, 3, 24, std::vector<uint8_t>(16)), "File is not a BMP\n"},
      {"huge.bmp", Bmp(0x10000, 0x10000, 32, std::vector<uint8_t>(64)), "File is not a BMP\n"},
      {"topdown.bmp", Bmp(2, 0xFFFFFFFE, 24, std::vector<uint8_t>(16)), "File is not a BMP\n"},
      {"empty.bmp", Bmp(0, 2, 24, {}), "File is not a BMP\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write(c.name, c.bytes);
    g_record.messages.clear();
    const int32_t before = LiveBuffers();
    EXPECT_EQ(Run(tql_Script__load_bmp, {RValue(Path(c.name).c_str())}).real, -1);
    EXPECT_EQ(LiveBuffers(), before);
    ASSERT_EQ(g_record.messages.size(), 1u);
    std::string expected = c.message;
    const size_t mark = expected.find('%');
    if (mark != std::string::npos) {
      expected.replace(mark, 1, Path(c.name));
    } else {
      expected += Path(c.name);
    }
    EXPECT_EQ(g_record.messages[0], expected);
  }
  g_record.messages.clear();
  EXPECT_EQ(Run(tql_Script__load_bmp, {RValue(Path("absent.bmp").c_str())}).real, -1);
  EXPECT_EQ(g_record.messages, std::vector<std::string>{"File does not exist\n" + Path("absent.bmp")});
  // texpack_load_sprite sees the -1 and says so.
  DebugLines lines;
  EXPECT_EQ(Run(tql_Script_texpack_load_sprite, {RValue(Path("8bit.bmp").c_str())}).real, -1);
  EXPECT_TRUE(lines.Has("Could not load sprite 8bit.bmp"));
}

}  // namespace

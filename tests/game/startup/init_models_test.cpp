// InitModels on a fixture folder: every file of the asset contract under
// models/ (tiny OBJs, the generated characters) and 1x1 sprites in the
// sprite slots, on the renderer of the graphics tests. Every global filled,
// the arrays and loops as written, the poster following the language, a
// missing character leaving -1 and a missing OBJ stopping the script.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include "draw/graphics/vertex_buffer.h"
#include "models/character_models.h"
#include "screen_env.h"
#include "startup_env.h"

namespace {

// The 75 globals, models and textures.
const char kGlobals[] =
    "mod_item tex_item mod_crowbar tex_crowbar mod_item_gun tex_item_gun mod_key tex_key mod_character "
    "mod_monster_toy tex_monster_toy mod_monster_doll tex_monster_doll mod_keeper tex_keeper mod_skybox "
    "tex_skybox mod_house tex_house mod_shapes mod_map_manor tex_manor mod_door_frame tex_door_frame "
    "mod_door "
    "tex_door mod_camera_head mod_camera_head_b mod_camera_holder tex_camera mod_button mod_moon tex_moon "
    "tex_furnitures mod_map_window mod_map_window_broken mod_window mod_window_broken mod_erogator mod_lock "
    "mod_lock_broken tex_lock mod_window_shutter_closed mod_window_shutter_open mod_door_shutter_closed "
    "tex_window_shutter mod_print_40x tex_print_40x mod_storage_shelf_1 mod_storage_shelf_2 "
    "mod_storage_shelf_3 tex_storage_shelf mod_computer tex_computer mod_poster tex_poster mod_fridge "
    "tex_fridge mod_panel tex_panel mod_lamp mod_safe tex_safe mod_kitchen mod_chair mod_locker "
    "mod_locker_fenced mod_locker_fenced_door mod_drawer_metal mod_sofa mod_sofa_double mod_stool "
    "mod_stool_round mod_table_big mod_table_small";

std::string Faces(int n) {
  std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\n";
  for (int i = 0; i < n; ++i) text += "f 1/1/1 2/1/1 3/1/1\n";
  return text;
}

class InitModels : public StartUpTest {
 protected:
  void SetUp() override {
    StartUpTest::SetUp();
    screen_.Open();
    RunGlobalScripts();
    SetVariable(Object_GlobalObject(), "dir", RValue("models\\"));
    PlaceDirector();
    for (const char* file : game_assets::kObjModelFiles) WriteText(std::string("models/") + file, Faces(1));
    // The three shapes told apart by their face counts.
    WriteText("models/mod_shapes_eng.obj", Faces(1));
    WriteText("models/mod_shapes.obj", Faces(2));
    WriteText("models/mod_shapes_none.obj", Faces(3));
    std::string error;
    ASSERT_TRUE(characters::write_characters((folder_.path() / "models").string(), &error)) << error;
    director_ = NewHolder("startup_test_caller");
  }
  void TearDown() override {
    screen_.Close();
    StartUpTest::TearDown();
  }
  // Sprites 0 to 63 of one 1x1 frame each; 28 (the poster) has two, 52 (the
  // panel) panelFrames.
  void MakeSprites(int panelFrames) {
    const RValue surface = Call("surface_create", {RValue(1), RValue(1)});
    for (int s = 0; s < game_assets::kSpriteSlots; ++s) {
      const RValue sprite = Call(
          "sprite_create_from_surface",
          {surface, RValue(0), RValue(0), RValue(1), RValue(1), RValue(0), RValue(0), RValue(0), RValue(0)});
      ASSERT_EQ(tql::Real(sprite), s);
    }
    auto frames = [&](int sprite, int n) {
      for (int k = 1; k < n; ++k)
        Call("sprite_add_from_surface",
             {RValue(sprite), surface, RValue(0), RValue(0), RValue(1), RValue(1), RValue(0), RValue(0)});
    };
    frames(28, 2);
    frames(52, panelFrames);
    Call("surface_free", {surface});
  }
  // Textures are pointer values: compared by what they point at.
  static int64_t TextureOf(int sprite, int subimage) {
    const RValue t = Call("sprite_get_texture", {RValue(sprite), RValue(subimage)});
    EXPECT_EQ(t.Kind(), static_cast<uint32_t>(VALUE_PTR));
    return t.i64;
  }
  static int64_t Texture(const char* name) { return GlobalValue(name)->i64; }
  static std::vector<int64_t> Textures(const char* name) {
    std::vector<int64_t> out;
    const RValue& array = *GlobalValue(name);
    if (!tql::IsArray(array)) return out;
    for (int32_t i = 0; i < array.array->length; ++i) out.push_back(array.array->items[i].i64);
    return out;
  }
  void Load(double langIndex) {
    SetVariable(Object_GlobalObject(), "lang_index", RValue(langIndex));
    RunOn(director_, tql_Script_InitModels, {});
  }
  static int32_t Vertices(const RValue& buffer) {
    VertexBuffer* vb = buffer.Kind() == VALUE_REAL ? VertexBuffer_Get(RValue_AsInt32(&buffer)) : nullptr;
    return vb ? vb->vertexCount : -1;
  }

  RValue director_;
  TextureScreen screen_;
};

TEST_F(InitModels, EveryGlobalIsFilledInTheTablesForm) {
  MakeSprites(6);
  ConsoleCapture out(OutputConsole);
  Load(0);
  std::istringstream names(kGlobals);
  int count = 0;
  for (std::string name; names >> name; ++count) {
    SCOPED_TRACE(name);
    const RValue* v = GlobalValue(name.c_str());
    ASSERT_NE(v, nullptr);
    EXPECT_NE(v->Kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    if (v->Kind() == VALUE_REAL) {
      EXPECT_NE(v->real, -1);
    }
  }
  EXPECT_EQ(count, 75);
  // The item and key arrays: 20 separate buffers of the one generic key.
  for (const char* name : {"mod_item", "mod_key"}) {
    const RValue& models = *GlobalValue(name);
    ASSERT_TRUE(tql::IsArray(models)) << name;
    ASSERT_EQ(models.array->length, 20) << name;
    std::set<double> distinct;
    for (int32_t i = 0; i < 20; ++i) {
      EXPECT_EQ(Vertices(models.array->items[i]), 3) << name << " " << i;
      distinct.insert(models.array->items[i].real);
    }
    EXPECT_EQ(distinct.size(), 20u) << name;
  }
  EXPECT_EQ(Textures("tex_item"), std::vector<int64_t>(20, TextureOf(19, 0)));
  EXPECT_EQ(Textures("tex_key"), std::vector<int64_t>(20, TextureOf(19, 0)));
  // The shapes in language order: English, Italian, without text.
  const RValue& shapes = *GlobalValue("mod_shapes");
  ASSERT_TRUE(tql::IsArray(shapes));
  ASSERT_EQ(shapes.array->length, 3);
  EXPECT_EQ(Vertices(shapes.array->items[0]), 3);
  EXPECT_EQ(Vertices(shapes.array->items[1]), 6);
  EXPECT_EQ(Vertices(shapes.array->items[2]), 9);
  // The panel's textures, one per sub-image of sprite 52; the caller's i
  // ends at their number.
  std::vector<int64_t> panel;
  for (int k = 0; k < 6; ++k) panel.push_back(TextureOf(52, k));
  EXPECT_EQ(Textures("tex_panel"), panel);
  EXPECT_EQ(tql::Real(*Member(director_, "i")), 6);
  // Shared textures and renamed files as the table gives them.
  EXPECT_EQ(Texture("tex_door"), TextureOf(49, 0));
  EXPECT_EQ(Texture("tex_door_frame"), TextureOf(49, 0));
  EXPECT_NE(Texture("tex_door"), TextureOf(47, 0));
  EXPECT_EQ(Texture("tex_poster"), TextureOf(28, 0));
  EXPECT_EQ(Vertices(*GlobalValue("mod_map_manor")), 3);
  // The characters are models of the library.
  for (const char* name : {"mod_character", "mod_monster_toy", "mod_monster_doll", "mod_keeper"})
    EXPECT_EQ(GlobalValue(name)->Kind(), static_cast<uint32_t>(VALUE_OBJECT)) << name;
  EXPECT_EQ(out.Text().find("could not"), std::string::npos) << out.Text();
}

TEST_F(InitModels, ThePosterFollowsTheLanguageAndAMissingCharacterIsMinusOne) {
  std::filesystem::remove(folder_.path() / "models" / "char_keeper.pmf");
  MakeSprites(2);
  Load(1);
  EXPECT_EQ(Texture("tex_poster"), TextureOf(28, 1));
  EXPECT_NE(TextureOf(28, 1), TextureOf(28, 0));
  EXPECT_EQ(GlobalValue("mod_keeper")->real, -1);
  EXPECT_EQ(Textures("tex_panel"), (std::vector<int64_t>{TextureOf(52, 0), TextureOf(52, 1)}));
  // A missing OBJ stops the script with the reader's error.
  std::filesystem::remove(folder_.path() / "models" / "mod_lamp.obj");
  const std::string error = ErrorOf([this] { Load(0); });
  EXPECT_NE(error.find("File is not opened for reading."), std::string::npos) << error;
}

#ifdef KK_GAME_DIR
// The models the content build writes (its stand-ins, the houses from the
// floor plans, the generated characters), read from its game folder: every
// file loads, with no error line on either console.
TEST_F(InitModels, TheContentBuildsModelsLoadWithoutAnErrorLine) {
  const std::filesystem::path game = KK_GAME_DIR;
  for (const char* file : game_assets::kObjModelFiles)
    if (!std::filesystem::exists(game / "models" / file))
      GTEST_SKIP() << "the content build has not written " << file;
  for (const char* file : game_assets::kPmfModelFiles)
    if (!std::filesystem::exists(game / "models" / file))
      GTEST_SKIP() << "the content build has not written " << file;
  LoadSave_Roots().gameDirectory = game.string() + "/";
  MakeSprites(20);
  ConsoleCapture out(OutputConsole), debug(DebugConsole);
  Load(0);
  for (const std::string& text : {out.Text(), debug.Text()}) {
    for (const char* bad : {"ERROR", "Error", "could not", "Failed", "not in this runner"})
      EXPECT_EQ(text.find(bad), std::string::npos) << text;
  }
  for (const char* name : {"mod_house", "mod_map_manor", "mod_door", "mod_table_small", "mod_skybox"})
    EXPECT_GT(Vertices(*GlobalValue(name)), 0) << name;
  for (const char* name : {"mod_character", "mod_monster_toy", "mod_monster_doll", "mod_keeper"})
    EXPECT_EQ(GlobalValue(name)->Kind(), static_cast<uint32_t>(VALUE_OBJECT)) << name;
}
#endif

}  // namespace

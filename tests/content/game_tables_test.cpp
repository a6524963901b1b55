// The game's asset tables as shipped pass every check, and a table broken
// in one way is refused with a reason that names what is wrong.
#include "content/game/game_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "content/facility/facility_checks.h"
#include "content/facility/facility_rooms.h"
#include "content/game/game_checks.h"
#include "content/game/game_data.h"
#include "content/models/prop_models.h"
#include "content_shaders.h"

namespace {

using gamedata::GameRoom;
using gamedata::GameTables;

GameTables ShippedTables() {
  GameTables t;
  std::string error;
  EXPECT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  return t;
}

std::vector<GameRoom> ShippedRooms() {
  std::vector<GameRoom> rooms = {gamedata::FirstRoom()};
  for (GameRoom& r : Facility_Rooms()) rooms.push_back(std::move(r));
  return rooms;
}

gamedata::ObjectRow& Object(GameTables& t, const std::string& name) {
  for (gamedata::ObjectRow& o : t.objects)
    if (o.name == name) return o;
  ADD_FAILURE() << "no object " << name;
  return t.objects.front();
}

template <class Row>
void Remove(std::vector<Row>& rows, int32_t index) {
  std::erase_if(rows, [&](const Row& r) { return r.index == index; });
}

TEST(GameTables, TheShippedTablesPassEveryCheck) {
  GameTables t = ShippedTables();
  std::string error;
  EXPECT_TRUE(gamedata::Check_Game(t, ShippedRooms(), "", &error)) << error;
  // The one persistent object is the director, and every event is one the
  // runner places.
  const std::map<std::string, int32_t> names = gamedata::ObjectIndices(t.objects);
  EXPECT_EQ(names.at("obj_camera"), 51);
  EXPECT_TRUE(Object(t, "obj_camera").persistent);
  EXPECT_FALSE(t.globalScripts.empty());
  EXPECT_EQ(t.globalScripts.front(), "0");
}

struct Broken {
  const char* what;
  std::function<void(GameTables&, std::vector<GameRoom>&)> breakIt;
  const char* reason;  // a fragment of the refusal
};

TEST(GameTables, EachBrokenRuleIsRefusedNamingWhatBrokeIt) {
  const Broken cases[] = {
      {"a fixed index holds another name",
       [](GameTables& t, auto&) { Object(t, "obj_camera").name = "obj_director"; },
       "object 51 obj_director: the code knows object 51 as obj_camera"},
      {"a fixed object is missing", [](GameTables& t, auto&) { Remove(t.objects, 70); },
       "object 70 obj_camera_spot: missing"},
      {"a parent that is no object",
       [](GameTables& t, auto&) { Object(t, "obj_chair").parent = "obj_nothing"; },
       "object 60 obj_chair: parent obj_nothing is not an object"},
      {"a family that is a cycle",
       [](GameTables& t, auto&) { Object(t, "obj_prop_upright").parent = "obj_window"; },
       "its family is a cycle"},
      {"a monster out of the monsters' family",
       [](GameTables& t, auto&) { Object(t, "obj_monster_1").parent = "obj_prop_upright"; },
       "object 44 obj_monster_1: the code reaches it as one of obj_monster's family"},
      {"a drawn object in two groups",
       [](GameTables& t, auto&) { Object(t, "obj_chair").parent = "obj_crowbar"; },
       "object 60 obj_chair: drawn twice, by groups 76 and 54"},
      {"a drawn object in no group", [](GameTables& t, auto&) { Object(t, "obj_chair").parent.clear(); },
       "object 60 obj_chair: has a model but no draw group"},
      {"a drawn object without a model",
       [](GameTables& t, auto&) { Object(t, "obj_floor_red").parent = "obj_prop_upright"; },
       "object 78 obj_floor_red: drawn by group 55 without a model"},
      {"a model texture that cannot fill a page",
       [](GameTables& t, auto&) {
         for (gamedata::SpriteRow& s : t.sprites)
           if (s.index == 49) s.width = 200;
       },
       "sprite 49 spr_house: a model texture, 200 x 256, needs power-of-two sides to fill its page"},
      {"a second persistent object", [](GameTables& t, auto&) { Object(t, "obj_player").persistent = true; },
       "object 56 obj_player: a second persistent object"},
      {"an alarm the runner does not have",
       [](GameTables& t, auto&) { Object(t, "obj_door").events.push_back("Alarm_12"); },
       "object 12 obj_door: event Alarm_12 has no place"},
      {"a draw event the runner does not have",
       [](GameTables& t, auto&) { Object(t, "obj_door").events.push_back("Draw_99"); },
       "event Draw_99 has no place"},
      {"a collision with no object",
       [](GameTables& t, auto&) { Object(t, "obj_tr_1").events.push_back("Collision_obj_nobody"); },
       "event Collision_obj_nobody has no place"},
      {"a mask that is no sprite", [](GameTables& t, auto&) { Object(t, "obj_player").mask = "spr_none"; },
       "object 56 obj_player: mask spr_none is not a sprite"},
      {"a fixed sprite slot empty", [](GameTables& t, auto&) { Remove(t.sprites, 49); },
       "sprite 49: fixed slot empty"},
      {"a fixed sprite short of frames",
       [](GameTables& t, auto&) {
         for (auto& s : t.sprites)
           if (s.index == 52) s.frames = 19;
       },
       "sprite 52 spr_panel: 19 frames, the code reads 20"},
      {"a sound slot empty", [](GameTables& t, auto&) { Remove(t.sounds, 77); }, "sound 77: slot empty"},
      {"a font slot empty", [](GameTables& t, auto&) { Remove(t.fonts, 4); }, "font 4: slot empty"},
      {"a fixed shader slot free",
       [](GameTables& t, auto&) {
         for (auto& s : t.shaders)
           if (s.index == 3) s.name.clear();
       },
       "shader 3: fixed slot empty"},
      {"a placed id above the header's last id",
       [](GameTables& t, auto&) { t.header["last_instance_id"] = "100000"; },
       "room rm_start instance 100001: above the header's last instance id 100000"},
      {"a room without the layer the code names",
       [](GameTables&, std::vector<GameRoom>& rooms) {
         std::erase_if(rooms[1].layers, [](auto& l) { return l.name == "ef_bw"; });
       },
       "room rm_facility: no layer \"ef_bw\""},
      {"shutters in a room without their layer",
       [](GameTables&, std::vector<GameRoom>& rooms) {
         std::erase_if(rooms[2].layers, [](auto& l) { return l.name == "triggers"; });
         rooms[2].instances.push_back({"obj_window_shutter", 300001, 64, 64});
       },
       "room rm_manor: shutters open onto the layer \"triggers\""},
      {"the rooms out of order",
       [](GameTables&, std::vector<GameRoom>& rooms) { std::swap(rooms[1], rooms[2]); },
       "room 1 rm_manor: the room order needs rm_facility there"},
      {"the first room holding more than the director",
       [](GameTables&, std::vector<GameRoom>& rooms) {
         rooms[0].instances.push_back({"obj_player_start", 300002, 0, 0});
       },
       "room rm_start: the first room holds one obj_camera and nothing else"},
      {"an instance of a family's root",
       [](GameTables&, std::vector<GameRoom>& rooms) {
         rooms[1].instances.push_back({"obj_monster", 300003, 0, 0});
       },
       "room rm_facility instance 300003: obj_monster is a family's root"},
      {"a window the view is not sized by", [](GameTables& t, auto&) { t.header["window_width"] = "640"; },
       "header: window_width is 640, not 960"},
      {"a speed that is no number", [](GameTables& t, auto&) { t.header["game_speed"] = "sixty"; },
       "header: game_speed is sixty, not 60"},
      {"an object far beyond the table",
       [](GameTables& t, auto&) {
         t.objects.push_back({2000000000, "obj_far", "", "", "", false, false, false, false, false, {}, 0});
       },
       "object 2000000000 obj_far: beyond the object slots 0-1023"},
      {"a shader far beyond the table",
       [](GameTables& t, auto&) {
         t.shaders.push_back({100000000, "shd_far", "shaders/shd_far", 0, {}});
       },
       "shader 100000000: beyond the shader slots"},
      {"a script file listed twice", [](GameTables& t, auto&) { t.globalScripts.push_back("Camera"); },
       "global script Camera: listed twice"},
      {"a game script file missing",
       [](GameTables& t, auto&) { std::erase(t.globalScripts, std::string("Controls")); },
       "global script Controls: missing"},
      {"Init not first of the game's",
       [](GameTables& t, auto&) {
         std::erase(t.globalScripts, std::string("Init"));
         t.globalScripts.push_back("Init");
       },
       "global script lib_rodivad: runs before Init"},
      {"a model library file after the game's",
       [](GameTables& t, auto&) {
         std::erase(t.globalScripts, std::string("pmf_instance"));
         t.globalScripts.push_back("pmf_instance");
       },
       "global script pmf_instance: a model library file after the game's"},
      {"the instance layer made an effect layer",
       [](GameTables&, std::vector<GameRoom>& rooms) { rooms[1].layers[0].effect = true; },
       "room rm_facility: layer \"Instances\" is an effect layer"},
      {"an id placed twice",
       [](GameTables&, std::vector<GameRoom>& rooms) {
         rooms[1].instances.push_back({"obj_player_start", 100001, 0, 0});
       },
       "room rm_facility instance 100001: id placed twice"},
  };
  for (const Broken& c : cases) {
    GameTables t = ShippedTables();
    std::vector<GameRoom> rooms = ShippedRooms();
    c.breakIt(t, rooms);
    std::string error;
    EXPECT_FALSE(gamedata::Check_Game(t, rooms, "", &error)) << c.what;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
  }
}

// The rooms' checks reckon with the masks and the locker's box as the
// tables give them.
TEST(GameTables, TheFacilityChecksReckonWithTheTablesMasks) {
  const GameTables t = ShippedTables();
  const struct {
    const char* sprite;
    facility::Footprint shape;
  } masks[] = {{"spr_mask_door", facility::kDoorLeafMask},
               {"spr_mask_lock", facility::kLockMask},
               {"spr_mask_item", facility::kItemMask}};
  for (const auto& m : masks) {
    const auto s = std::find_if(t.sprites.begin(), t.sprites.end(),
                                [&](const auto& row) { return row.name == m.sprite; });
    ASSERT_NE(s, t.sprites.end()) << m.sprite;
    EXPECT_EQ(s->width, m.shape.width) << m.sprite;
    EXPECT_EQ(s->height, m.shape.height) << m.sprite;
    EXPECT_EQ(s->originX, m.shape.originX) << m.sprite;
    EXPECT_EQ(s->originY, m.shape.originY) << m.sprite;
  }
  // The fenced locker's model fills the box the checks reckon with, about
  // its origin, its depth along the room's y (the file's z).
  const auto locker =
      std::find_if(props::kPropModels, props::kPropModels + props::kPropModelCount,
                   [](const props::PropModel& m) { return std::string(m.file) == "mod_fenced_locker.obj"; });
  ASSERT_NE(locker, props::kPropModels + props::kPropModelCount);
  const props::Bounds b = locker->build().Extent();
  EXPECT_DOUBLE_EQ(b.min.x, -facility::kFencedLocker.originX);
  EXPECT_DOUBLE_EQ(b.max.x, facility::kFencedLocker.width - facility::kFencedLocker.originX);
  EXPECT_DOUBLE_EQ(b.min.z, -facility::kFencedLocker.originY);
  EXPECT_DOUBLE_EQ(b.max.z, facility::kFencedLocker.height - facility::kFencedLocker.originY);
}

TEST(GameTables, LinesThatDoNotParseNameTheirLine) {
  std::vector<gamedata::ObjectRow> objects;
  std::string error;
  EXPECT_FALSE(gamedata::Tables_ParseObjects("# head\n12 obj_door - - -\n", &objects, &error));
  EXPECT_NE(error.find("line 2"), std::string::npos) << error;
  EXPECT_FALSE(gamedata::Tables_ParseObjects("x obj_door - - - -\n", &objects, &error));
  EXPECT_NE(error.find("bad object index x"), std::string::npos) << error;
  EXPECT_FALSE(gamedata::Tables_ParseObjects("12 obj_door - - - shiny\n", &objects, &error));
  EXPECT_NE(error.find("obj_door: unknown flag shiny"), std::string::npos) << error;
  std::vector<gamedata::SpriteRow> sprites;
  EXPECT_FALSE(gamedata::Tables_ParseSprites("52 spr_panel 0 32 32 0 0 grey\n", &sprites, &error));
  EXPECT_NE(error.find("sprite 52 spr_panel: bad frames"), std::string::npos) << error;
  // A picture no texture page holds, a font no page fits.
  EXPECT_FALSE(gamedata::Tables_ParseSprites("52 spr_panel 20 100000 100000 0 0 grey\n", &sprites, &error));
  EXPECT_NE(error.find("sprite 52 spr_panel: bad frames, size"), std::string::npos) << error;
  std::vector<gamedata::FontRow> fonts;
  EXPECT_FALSE(gamedata::Tables_ParseFonts("0 fnt_big DejaVuSans.ttf 100000 32 127\n", &fonts, &error));
  EXPECT_NE(error.find("font 0 fnt_big: bad size"), std::string::npos) << error;
  // A font's options, in either order; a word it does not know is refused.
  ASSERT_TRUE(gamedata::Tables_ParseFonts(
      "1 fnt_a DejaVuSans.ttf 16 32 255 edged bold\n2 fnt_b DejaVuSans.ttf 16 32 255\n", &fonts, &error))
      << error;
  ASSERT_EQ(fonts.size(), 2u);
  EXPECT_TRUE(fonts[0].bold && fonts[0].edged);
  EXPECT_FALSE(fonts[1].bold || fonts[1].edged);
  EXPECT_FALSE(gamedata::Tables_ParseFonts("1 fnt_a DejaVuSans.ttf 16 32 255 outlined\n", &fonts, &error));
  EXPECT_NE(error.find("font 1 fnt_a: unknown option outlined"), std::string::npos) << error;
  // A script file whose global script keeps statics says so; nothing else
  // may follow a file's name.
  GameTables scripts;
  ASSERT_TRUE(gamedata::Tables_ParseScripts("global a\nglobal b static\nscript c\n", &scripts, &error))
      << error;
  EXPECT_EQ(scripts.globalScripts, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(scripts.staticGlobals, (std::vector<std::string>{"b"}));
  EXPECT_EQ(scripts.scripts, (std::vector<std::string>{"c"}));
  EXPECT_FALSE(gamedata::Tables_ParseScripts("global b shiny\n", &scripts, &error));
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  // A shader slot may define names for its pair; each must be a GLSL name.
  std::vector<gamedata::ShaderRow> shaders;
  ASSERT_TRUE(gamedata::Tables_ParseShaders("3 shd_filter\n8 shd_look shaders/shd_filter NO_A B_2\n",
                                            &shaders, &error))
      << error;
  ASSERT_EQ(shaders.size(), 2u);
  EXPECT_TRUE(shaders[0].defines.empty());
  EXPECT_EQ(shaders[1].source, "shaders/shd_filter");
  EXPECT_EQ(shaders[1].defines, (std::vector<std::string>{"NO_A", "B_2"}));
  for (const char* bad : {"2X", "A-B", "A=1", "#A"}) {
    EXPECT_FALSE(gamedata::Tables_ParseShaders(std::string("8 shd_look shaders/shd_filter ") + bad + "\n",
                                               &shaders, &error))
        << bad;
    EXPECT_NE(error.find(std::string("bad shader define ") + bad), std::string::npos) << error;
  }
}

// A slot's names are defined right after the version line of its GLSL.
TEST(ContentShaders, DefinesGoRightAfterTheVersionLine) {
  EXPECT_EQ(Content_WithDefines("#version 450\nvoid main() {}\n", {"NO_A", "B"}),
            "#version 450\n#define NO_A 1\n#define B 1\nvoid main() {}\n");
  EXPECT_EQ(Content_WithDefines("#version 450\nvoid main() {}\n", {}), "#version 450\nvoid main() {}\n");
  EXPECT_EQ(Content_WithDefines("#version 450", {"A"}), "#version 450\n#define A 1\n");
}

TEST(GameTables, EventNamesTakeTheRunnersNumbers) {
  const std::map<std::string, int32_t> objects = {{"obj_player", 56}};
  struct Case {
    const char* name;
    bool placed;
    int32_t type, number;
  } cases[] = {{"PreCreate_0", true, 14, 0},
               {"Create_0", true, 0, 0},
               {"Step_1", true, 3, 1},
               {"Alarm_11", true, 2, 11},
               {"Other_5", true, 7, 5},
               {"Draw_76", true, 8, 76},
               {"Collision_obj_player", true, 4, 56},
               {"Step_3", false, 0, 0},
               {"Create_1", false, 0, 0},
               {"Alarm_", false, 0, 0},
               {"Draw_1", false, 0, 0},
               {"Keyboard_32", false, 0, 0}};
  for (const Case& c : cases) {
    gamedata::EventKey key;
    EXPECT_EQ(gamedata::Event_Parse(c.name, objects, &key), c.placed) << c.name;
    if (!c.placed) continue;
    EXPECT_EQ(key.type, c.type) << c.name;
    EXPECT_EQ(key.number, c.number) << c.name;
  }
}

TEST(GameTables, AMissingModelFileIsRefusedByName) {
  const std::filesystem::path game = std::filesystem::temp_directory_path() / "kk_game_models",
                              folder = game / "models";
  std::filesystem::remove_all(game);
  std::filesystem::create_directories(folder);
  std::string error;
  EXPECT_FALSE(gamedata::Check_ModelFiles(folder.string(), &error));
  EXPECT_EQ(error, "model file models/mod_key_generic.obj: missing");
  // The generated models fill all but the house models and the character
  // files (babybed2.obj goes elsewhere for now).
  ASSERT_TRUE(props::Props_Write(folder.string(), (game / "elsewhere").string(), &error)) << error;
  EXPECT_FALSE(gamedata::Check_ModelFiles(folder.string(), &error));
  EXPECT_EQ(error, "model file models/house.obj: missing");
  ASSERT_TRUE(Facility_WriteModels(folder.string(), &error)) << error;
  EXPECT_FALSE(gamedata::Check_ModelFiles(folder.string(), &error));
  EXPECT_EQ(error, "model file models/vessa_textured.pmf: missing");
  // A placed generic model loads its mesh from beside the data file.
  const GameTables t = ShippedTables();
  std::vector<GameRoom> rooms = ShippedRooms();
  EXPECT_TRUE(gamedata::Check_GenericModels(t, rooms, folder.string(), &error)) << error;
  rooms[2].instances.push_back({"obj_model_solid", 300004, 400, 300});
  EXPECT_FALSE(gamedata::Check_GenericModels(t, rooms, folder.string(), &error));
  EXPECT_EQ(error,
            "room rm_manor instance 300004 (obj_model_solid): model file babybed2.obj missing beside the "
            "data file");
  std::ofstream(game / "babybed2.obj") << props::Props_Text(props::kTopLevelModel);
  EXPECT_TRUE(gamedata::Check_GenericModels(t, rooms, folder.string(), &error)) << error;
  std::filesystem::remove_all(game);
}

// The front end refuses a broken table with status 1, says why, and leaves
// no file behind.
TEST(GameTables, TheFrontEndRefusesABrokenTableAndWritesNothing) {
  namespace fs = std::filesystem;
  const fs::path root = fs::temp_directory_path() / "kk_game_broken";
  fs::remove_all(root);
  fs::create_directories(root / "game");
  for (const char* file :
       {"header.txt", "objects.txt", "sprites.txt", "sounds.txt", "fonts.txt", "shaders.txt", "scripts.txt"})
    fs::copy_file(fs::path(KK_CONTENT_DIR) / "game" / file, root / "game" / file);
  std::ofstream(root / "game" / "objects.txt", std::ios::app)
      << "96 obj_extra_director - - - visible,persistent Create_0\n";
  const fs::path out = root / "game.win";
  const std::string command = std::string(KK_MAKE_GAME_DATA) + " --game --content " + root.string() +
                              " --out " + out.string() + " 2>" + (root / "stderr.txt").string();
  const int status = std::system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  std::ifstream err(root / "stderr.txt");
  const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("object 96 obj_extra_director: a second persistent object"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(out));
  EXPECT_FALSE(fs::exists(out.string() + ".tmp"));
  fs::remove_all(root);
}

}  // namespace

// An edged font: the strokes keep the colour they are drawn in, a black rim
// one texel wide surrounds them, and nothing reaches further.
TEST(GameFonts, AnEdgedGlyphHasABlackRimOneTexelWide) {
  fontraster::Raster raster;
  raster.width = 5;
  raster.height = 5;
  raster.alpha.assign(25, 0);
  raster.alpha[2 * 5 + 2] = 255;  // a full texel in the middle
  raster.alpha[2 * 5 + 3] = 128;  // half a texel beside it
  datafile::PackImage image;
  image.width = image.height = 5;
  image.pixels.assign(25, 0);
  gamedata::Font_Edge(raster, &image);
  auto at = [&image](int x, int y) { return image.pixels[static_cast<size_t>(y * 5 + x)]; };
  EXPECT_EQ(at(2, 2), 0xFFFFFFFFu);  // the stroke: white, opaque
  EXPECT_EQ(at(3, 2), 0xFF808080u);  // half stroke, half rim
  EXPECT_EQ(at(1, 1), 0xFF000000u);  // the rim: black, opaque
  EXPECT_EQ(at(4, 3), 0x80000000u);  // the half texel's rim: black, half covered
  EXPECT_EQ(at(0, 0), 0u);           // beyond the rim: nothing
  EXPECT_EQ(at(0, 2), 0u);
}

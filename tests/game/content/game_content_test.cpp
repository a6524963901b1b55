// The game's data file and its compiled code name the same things, and the
// variable definitions the data leaves to the game give the drawn families
// what the director's drawing of them reads.
#include <set>
#include <string>

#include "content/facility/facility_rooms.h"
#include "content/game/game_data.h"
#include "content/game/game_rooms.h"
#include "content/game/game_tables.h"
#include "game/common/script_face.h"
#include "game_env.h"

namespace {

bool StartsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Every global script the code registers runs from the data's list, every
// script that needs an id of its own has its script asset, and every
// object event the code compiles is one of an object's events in the
// tables (the end-to-end probe's in its variant), and every piece of room
// creation code configures a placed instance; the other way, every code
// entry the data names has its compiled function and every global script
// is listed once. The demo's objects belong to the demo's data file.
TEST(GameDataBinding, EveryCompiledUnitOfTheGameHasItsPlaceInTheData) {
  gamedata::GameTables t;
  std::string error;
  ASSERT_TRUE(gamedata::Tables_Read(std::string(KK_CONTENT_DIR) + "/game", &t, &error)) << error;
  std::vector<gamedata::GameRoom> rooms = {gamedata::FirstRoom()};
  for (gamedata::GameRoom& room : Facility_Rooms()) rooms.push_back(std::move(room));
  gamedata::Add_Probe(&t, &rooms);
  const std::set<std::string> globals(t.globalScripts.begin(), t.globalScripts.end());
  EXPECT_EQ(globals.size(), t.globalScripts.size()) << "a global script is listed twice";
  const std::set<std::string> scripts(t.scripts.begin(), t.scripts.end());
  std::set<std::string> events;
  for (const gamedata::ObjectRow& o : t.objects)
    for (const std::string& e : o.events) events.insert("tql_Object_" + o.name + "_" + e);
  std::set<std::string> pieces;
  for (const gamedata::GameRoom& room : rooms)
    for (const gamedata::PlacedInstance& i : room.instances)
      if (i.piece >= 0) pieces.insert(gamedata::PieceName(room.name, i.piece));
  std::set<std::string> registered;
  for (const CompiledScriptEntry& e : Code_Registrations()) registered.insert(e.name);
  for (const std::set<std::string>* names : {&events, &pieces})
    for (const std::string& name : *names)
      EXPECT_TRUE(registered.count(name)) << name << ": no compiled function";
  for (const std::string& g : globals)
    EXPECT_TRUE(registered.count("tql_GlobalScript_" + g))
        << g << ": a global script with no compiled function";
  for (const CompiledScriptEntry& e : Code_Registrations()) {
    const std::string name = e.name;
    if (StartsWith(name, "tql_GlobalScript_")) {
      EXPECT_TRUE(globals.count(name.substr(17)))
          << name << ": add \"global " << name.substr(17) << "\" to content/game/scripts.txt";
    } else if (StartsWith(name, "tql_Object_")) {
      if (name.find("obj_demo_") != std::string::npos || name.find("obj_bunny") != std::string::npos)
        continue;
      EXPECT_TRUE(events.count(name)) << name << ": no object of content/game/objects.txt has this event";
    } else if (StartsWith(name, "tql_RoomCC_")) {
      EXPECT_TRUE(pieces.count(name)) << name << ": no placed instance of content/facility takes this piece";
    } else if (StartsWith(name, "tql_Script_") && e.ref && name.find("_tql_") == std::string::npos) {
      EXPECT_TRUE(scripts.count(name.substr(11)))
          << name << ": add \"script " << name.substr(11) << "\" to content/game/scripts.txt";
    }
  }
}

using GameContentTest = GameTest;

TEST_F(GameContentTest, TheDrawnFamiliesDefineWhatTheirDrawingReads) {
  auto value = [](const char* name) {
    const RValue* v = GlobalValue(name);
    return v ? tql::Real(*v) : -1.0;
  };
  // The props stand at the floor, unturned, at their own size; the
  // global object stands in for the instance.
  for (const char* root : {"obj_prop_shown", "obj_prop_upright", "obj_prop_rotated"}) {
    const TQL_CompiledFunction definitions =
        Code_FindCompiled((std::string("tql_Object_") + root + "_PreCreate_0").c_str());
    ASSERT_NE(definitions, nullptr) << root;
    RunWith(definitions, {});
    EXPECT_EQ(value("z"), 0) << root;
    EXPECT_EQ(value("rot_x"), 0) << root;
    EXPECT_EQ(value("rot_y"), 0) << root;
    EXPECT_EQ(value("scale_x"), 1) << root;
    EXPECT_EQ(value("scale_y"), 1) << root;
    EXPECT_EQ(value("scale_z"), 1) << root;
  }
  // The monsters give the gun's bend a chest height to aim at.
  const TQL_CompiledFunction monsters = Code_FindCompiled("tql_Object_obj_monster_PreCreate_0");
  ASSERT_NE(monsters, nullptr);
  RunWith(monsters, {});
  EXPECT_GT(value("zheight"), 0);
  EXPECT_LT(value("zheight"), 44);  // below the player's own aim height
  EXPECT_EQ(value("z"), 0);
}

}  // namespace

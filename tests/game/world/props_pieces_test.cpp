// The scenery props' Create events and the rooms' pieces of instance
// creation code, on fresh instances of the running room and over the
// content's placed instances.
#include <fstream>
#include <map>
#include <set>

#include "content/facility/facility_rooms.h"
#include "content/game/game_rooms.h"
#include "director_stand_in.h"
#include "draw/graphics/vertex_buffer.h"
#include "support/unhandled_errors.h"
#include "world/story_env.h"

namespace {

using namespace game_assets;

constexpr int32_t kObjShapes = 52, kObjFridge = 66, kObjMap = 49, kObjModel = 53, kObjTest = 94;

using Props = StoryTest;

TEST_F(Props, TheShapesFollowTheLanguageUntilTheKeeperFlagIsSaved) {
  SetGlobalValue("mod_shapes", tql::NewArray({RValue(10.0), RValue(11.0), RValue(12.0)}));
  SetGlobalValue("tex_house", RValue(7.0));
  const struct {
    double lang;
    const char* save;
    double model;
  } cases[] = {
      {0, nullptr, 10},
      {1, nullptr, 11},
      {0, "[keeper]\nkeeper=0\n", 10},
      {0, "[keeper]\nkeeper=1\n", 12},
      {1, "[keeper]\nkeeper=1\n", 12},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lang << " " << (c.save ? c.save : "no save"));
    std::remove(saveFile_.c_str());
    if (c.save) WriteSave(c.save);
    SetGlobalValue("lang_index", RValue(c.lang));
    CInstance* shapes = Place(kObjShapes, 0, 0);
    EXPECT_EQ(N(shapes, "model"), c.model);
    EXPECT_EQ(N(shapes, "tex"), 7);
  }
}

TEST_F(Props, NamedPropsTakeTheSharedMeshesAndTexturesAndTheMapsStandAtTheFloor) {
  SetGlobalValue("mod_fridge", RValue(21.0));
  SetGlobalValue("tex_furnitures", RValue(22.0));
  SetGlobalValue("tex_fridge", RValue(23.0));
  SetGlobalValue("mod_house", RValue(24.0));
  SetGlobalValue("tex_house", RValue(25.0));
  CInstance* fridge = Place(kObjFridge, 0, 0);
  EXPECT_EQ(N(fridge, "model"), 21);
  EXPECT_EQ(N(fridge, "tex"), 22) << "the furniture texture, not the fridge's";
  CInstance* map = Place(kObjMap, 0, 0);
  EXPECT_EQ(N(map, "model"), 24);
  EXPECT_EQ(N(map, "tex"), 25);
  EXPECT_EQ(N(map, "z"), 0);
}

TEST_F(Props, AGenericModelLoadsItsOwnFileAndStandsUprightAtTheFloor) {
  std::ofstream(folder_->path() / "babybed2.obj")
      << "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvn 0 0 1\nf 1/1/1 2/1/1 3/1/1\n";
  // The reader builds the mesh in the director's format, which the
  // director's Create event makes; the texture is frame 0 of sprite 49,
  // which this room has no image for. An error in the Create event ends at
  // the event's boundary, never in ErrorOf: it is kept there.
  SetOn(director_, "vertex_format", director_stand_in::MakeFormat());
  BuiltinStandIns texture;
  texture.Install({{"sprite_get_texture", [](RValue& result, CInstance*, CInstance*, int, RValue* args) {
                      RValue_AssignReal(&result, 100 * tql::Real(args[0]) + tql::Real(args[1]));
                    }}});
  static std::string unhandled;
  unhandled.clear();
  CInstance* model = nullptr;
  {
    UnhandledErrors raised([](const RValue& thrown) {
      const RValue* message = ThrownMember(KKTQLException(thrown), "message");
      unhandled += message ? message->Text() : "?";
    });
    EXPECT_EQ(ErrorOf([&] { model = Place(kObjModel, 0, 0); }), "");
  }
  texture.Restore();
  EXPECT_EQ(unhandled, "");
  ASSERT_NE(model, nullptr);
  for (const char* var : {"z", "rot_x", "rot_y"}) EXPECT_EQ(N(model, var), 0) << var;
  for (const char* var : {"scale_x", "scale_y", "scale_z"}) EXPECT_EQ(N(model, var), 1) << var;
  const RValue mesh = GetOn(model, "model");
  const VertexBuffer* vb = mesh.Kind() == VALUE_REAL ? VertexBuffer_Get(RValue_AsInt32(&mesh)) : nullptr;
  ASSERT_NE(vb, nullptr) << "the model is the file's mesh";
  EXPECT_EQ(vb->vertexCount, 3);
  EXPECT_EQ(N(model, "tex"), 4900);
}

TEST_F(Props, TheMarkerFollowsThePlayersPlaceAndLookWithCullingOff) {
  MakePlayer(120, 340);
  Set("look_dir", 135.0);
  CInstance* marker = Place(kObjTest, 0, 0);
  Perform_Event(marker, marker, EV_DRAW, 0);
  EXPECT_EQ(Story().director, (std::vector<std::string>{"cull 0", "draw_self 120 340 135"}));
}

class RoomPieces : public StoryTest {
 protected:
  static TQL_CompiledFunction PieceOf(const std::string& room, int32_t piece) {
    return Code_FindCompiled(gamedata::PieceName(room, piece).c_str());
  }
  void Run(const std::string& room, int32_t piece, CInstance* self) {
    TQL_CompiledFunction f = PieceOf(room, piece);
    ASSERT_NE(f, nullptr) << room << " " << piece;
    RValue result;
    RValue_ConstructUndefined(&result);
    EXPECT_EQ(ErrorOf([&] { f(self, self, result, 0, nullptr); }), "");
  }
};

TEST_F(RoomPieces, PiecesSetTheirValuesInOrderFromTheInstancesOwnPlace) {
  SetGlobalValue("mod_camera_head_b", RValue(99.0));
  using V = std::vector<std::pair<const char*, RValue>>;
  const struct {
    int32_t piece;
    int32_t object;
    V expect;
  } cases[] = {
      {3, kObjCameraSpot, {{"startactive", RValue(false)}, {"camno", RValue(2.0)}, {"z", RValue(40.0)}}},
      {10,
       kObjPlayerStart,
       {{"isLocked", RValue(false)},
        {"door_id", RValue(1.0)},
        {"hasLock", RValue(true)},
        {"t_open_up", RValue("")}}},
      {16,
       kObjCameraSpot,
       {{"camno", RValue(5.0)},
        {"yto", RValue(264.0)},
        {"xto", RValue(100.0)},
        {"zto", RValue(24.0)},
        {"tracking", RValue(false)},
        {"z", RValue(40.0)}}},
      {18,
       kObjCameraSpot,
       {{"camno", RValue(6.0)}, {"yto", RValue(200.0)}, {"zto", RValue(24.0)}, {"xto", RValue(228.0)}}},
      {23,
       kObjCameraSpot,
       {{"startactive", RValue(true)},
        {"camno", RValue(8.0)},
        {"tracking", RValue(false)},
        {"z", RValue(32.0)},
        {"xto", RValue(100.0)},
        {"yto", RValue(72.0)},
        {"zto", RValue(4.0)},
        {"fov", RValue(72.0)}}},
      {53,
       kObjCameraSpot,
       {{"camno", RValue(18.0)},
        {"xto", RValue(-28.0)},
        {"yto", RValue(188.0)},
        {"z", RValue(8.0)},
        {"zto", RValue(8.0)},
        {"cz", RValue(8.0)},
        {"cx", RValue(102.0)},
        {"fov", RValue(70.0)}}},
      {77, kObjPlayerStart, {{"anim", RValue("hanged")}, {"z", RValue(4.0)}}},
      {82,
       kObjCameraSpot,
       {{"camno", RValue(26.0)},
        {"model", RValue(99.0)},
        {"xto", RValue(101.0)},
        {"yto", RValue(201.0)},
        {"zto", RValue(10.0)},
        {"z", RValue(40.0)}}},
      {90, kObjPlayerStart, {{"ambush", RValue(1.0)}, {"giveContract", RValue(false)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.piece);
    CInstance* self = Place(c.object, 100, 200);
    Run("rm_facility", c.piece, self);
    for (const auto& [name, value] : c.expect) {
      const RValue got = GetOn(self, name);
      if (value.Kind() == VALUE_STRING)
        EXPECT_EQ(S(self, name), value.Text()) << name;
      else
        EXPECT_EQ(tql::Real(got), tql::Real(value)) << name;
    }
  }
}

// What each placed instance of the content becomes with its piece.
TEST_F(RoomPieces, TheContentsRoomsNameOnlyRegisteredPiecesAndEveryCameraHasOneSpotAndATrigger) {
  std::map<double, int> spots, triggers;
  std::map<std::string, std::vector<double>> opening;
  for (const gamedata::GameRoom& room : Facility_Rooms()) {
    for (const gamedata::PlacedInstance& placed : room.instances) {
      const bool spot = placed.object == "obj_camera_spot", trigger = placed.object == "obj_camera_trigger";
      if (placed.piece < 0) {
        if (spot) ++spots[room.name == "rm_facility" ? 0 : -1];
        continue;
      }
      SCOPED_TRACE(gamedata::PieceName(room.name, placed.piece));
      ASSERT_NE(PieceOf(room.name, placed.piece), nullptr);
      if (!spot && !trigger) continue;
      CInstance* self = Place(spot ? kObjCameraSpot : kObjCameraTrigger, placed.x, placed.y);
      Run(room.name, placed.piece, self);
      const double camno = N(self, "camno");
      if (spot && B(self, "startactive")) opening[room.name].push_back(camno);
      if (room.name != "rm_facility") continue;
      ++(spot ? spots : triggers)[camno];
    }
  }
  for (double camera = 1; camera <= 31; ++camera) {
    EXPECT_EQ(spots[camera], 1) << camera;
    EXPECT_GE(triggers[camera], 1) << camera;
  }
  EXPECT_EQ(opening["rm_facility"], std::vector<double>{8});
  if (opening.count("rm_manor")) {
    EXPECT_EQ(opening["rm_manor"], std::vector<double>{0});
  }
}

}  // namespace

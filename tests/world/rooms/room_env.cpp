#include "room_env.h"

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/code.h"
#include "core/code/instance_model.h"
#include "core/code/script_interface.h"
#include "core/gc/keep_alive.h"
#include "gfx/pipeline/transform.h"
#include "shell/writer/scene/object_chunk.h"
#include "world/events/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_ids.h"
#include "world/object.h"
#include "world/object_lists.h"
#include "world/rooms/tilemap.h"
#include "world/sequence_link.h"
#include "world/sprite_info.h"
#include "world/variables/global_variables.h"
#include "world/variables/room_display.h"

namespace {

RValue& LogCleanUp(CInstance* self, CInstance*, RValue& result, int, RValue**) {
  RoomTest::CleanedUp().push_back(self->id);
  return result;
}

// One object, so that instances and the camera scripts' instance have one;
// its Clean Up event logs the instance.
void LoadOneObject() {
  datafile::ObjectDef o;
  o.name = "obj";
  o.events.resize(EV_CLEANUP + 1);
  o.events[EV_CLEANUP] = {{0, 0}};
  static const CompiledScriptEntry entry{"clean_up_log", LogCleanUp, nullptr};
  LoadObjectZero(o, &entry);
}

// The builtin table and the builtin variables live for the process.
void RegisterOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  Camera_InitFunctions();
  Room_InitFunctions(true);
  InitLayerFunctions();
  Instance_ModelHooks().registerGlobalVariables = ViewVariables_Register;
  Variable_BuiltIn_Init();
}

// Five entries with no code of their own: code indices 0 to 4 are valid.
const CodeEntryInfo kCodeEntries[5] = {};

}  // namespace

void LoadObjectZero(const datafile::ObjectDef& object, const CompiledScriptEntry* entry) {
  static const CompiledScriptEntry* g_entry = nullptr;
  g_entry = entry;
  datafile::DataWriter w;
  std::vector<std::optional<datafile::ObjectDef>> objects = {object};
  datafile::WriteOBJT(w, objects, 17);
  std::vector<uint8_t> image = w.Finish();
  auto chunk = datafile::FindChunk(image, "OBJT");
  Object_FreeAll();
  Object_Init();
  ASSERT_TRUE(chunk && Object_LoadAll(image, chunk->data, chunk->size));
  Object_ForEach([](CObjectTQ* o) {
    if (!o->events) return;
    o->events->ForEach([](EventMap::Element& e) {
      if (!e.value->code) e.value->code = new CCode(-1, 0);
      e.value->code->entry = g_entry;
    });
  });
  Object_BuildEventLists();
}

datafile::RoomDef RoomWithViews(std::vector<datafile::RoomViewDef> views) {
  datafile::RoomDef def;
  def.name = "rm";
  def.colour = 0;
  def.flags = 1;
  def.views = std::move(views);
  return def;
}

RoomImage WriteRooms(const RoomSlots& rooms, uint8_t formatVersion) {
  datafile::DataWriter w;
  datafile::WriteROOM(w, rooms, formatVersion);
  RoomImage out;
  out.image = w.Finish();
  if (auto chunk = datafile::FindChunk(out.image, "ROOM")) {
    out.offset = chunk->data;
    out.size = chunk->size;
  }
  return out;
}

std::vector<int32_t>& RoomTest::CleanedUp() {
  static std::vector<int32_t> ids;
  return ids;
}

void RoomTest::SetUp() {
  CleanedUp().clear();
  ObjectContainer_Create();
  Runner_Globals().majorVersion = 2;
  Code_SetCodeEntries(kCodeEntries);
  LoadOneObject();
  RegisterOnce();
  Camera_Manager().Clear();
  Camera_Manager().MarkLoadedCameras();
  Camera_DefaultId() = 0;
  Transform_Reset();
}

void RoomTest::TearDown() {
  for (CInstance* i : placed_) {
    i->UnregisterID();
    delete i;
  }
  Room_FreeAll();
  Camera_Manager().Clear();
  Code_RegistryFree();
  Code_SetCodeEntries({});
  Object_FreeAll();
  Runner_Globals().majorVersion = 2;
}

bool RoomTest::Load(const RoomSlots& rooms, uint8_t formatVersion, float gameSpeed) {
  image_ = WriteRooms(rooms, formatVersion);
  RoomLoadSettings settings{formatVersion, Runner_Globals().majorVersion >= 2, gameSpeed};
  loadError_.clear();
  return Room_LoadAll(image_.image, image_.offset, image_.size, settings, &loadError_);
}

CInstance* RoomTest::Place(float x, float y) {
  auto* i = new CInstance(x, y, Instance_NextId(), 0, true);
  i->RegisterID();
  placed_.push_back(i);
  return i;
}

std::string RoomTest::ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "";
  }
  return "";
}

std::string RoomTest::ErrorOfCount(const char* name, int argc) {
  std::vector<RValue> args(static_cast<size_t>(argc), RValue(0.0));
  return ErrorOf([&] {
    std::vector<RValue*> pointers;
    for (RValue& v : args) pointers.push_back(&v);
    RValue result;
    Builtin_Call(nullptr, nullptr, result, argc, Code_Function_FindBuiltin(name), pointers.data());
  });
}

RValue CallBuiltin(const char* name, std::initializer_list<RValue> args) {
  std::vector<RValue> values(args);
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}

void CurrentRoomTest::SetUp() {
  RoomTest::SetUp();
  Layer_InitPools();
  // The counters are game-wide and never reset by the runner; each test
  // starts them afresh to read exact ids.
  LayerGlobals& g = Layer_Globals();
  g.layerIdCounter = g.dataLayerCeiling = g.elementIdCounter = 0;
  g.targetRoom = -1;
  g.forceDrawDepth = false;
  g.forcedDepth = 0;
  room_ = new CRoom();
  room_->Construct();
  Room_SetCurrent(room_);
}

void CurrentRoomTest::TearDown() {
  Room_SetCurrent(nullptr);
  room_->Destroy();
  delete room_;
  Layer_DestroyScriptInstance();
  Layer_Globals().targetRoom = -1;
  Sequence_Link().spriteFrameKeyframe = nullptr;
  RoomTest::TearDown();
}

double CurrentRoomTest::Num(const char* name, std::initializer_list<RValue> args) {
  RValue r = CallBuiltin(name, args);
  if (r.Kind() == VALUE_REF) return static_cast<int32_t>(r.i64 & 0xFFFFFFFF);
  return r.real;
}

std::string CurrentRoomTest::Console(const std::function<void()>& fn) {
  testing::internal::CaptureStdout();
  try {
    fn();
  } catch (...) {
    testing::internal::GetCapturedStdout();
    throw;
  }
  return testing::internal::GetCapturedStdout();
}

#include "instance_env.h"

#include <algorithm>
#include <optional>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/instance_model.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "shell/writer/container/data_writer.h"
#include "tests/support/test_sprites.h"
#include "world/activation.h"
#include "world/collision/collision_index.h"
#include "world/instance_ids.h"
#include "world/object_lists.h"
#include "world/rooms/room_table.h"
#include "world/variables/global_variables.h"

void TestSpriteInfo(int32_t index, const SpriteInfo& info) {
  CSprite* s =
      TestSprite(index, info.frameCount, static_cast<int32_t>(info.width), static_cast<int32_t>(info.height),
                 static_cast<int32_t>(info.xorigin), static_cast<int32_t>(info.yorigin));
  s->type = info.kind;
  s->collisionKind = info.collisionKind;
  s->playbackSpeed = info.playbackSpeed;
  s->playbackSpeedType = info.speedPerSecond ? 0 : 1;
}

std::vector<uint8_t> ObjectChunkImage(const std::vector<std::optional<datafile::ObjectDef>>& objects,
                                      int32_t formatVersion, size_t* chunkOffset, size_t* chunkSize) {
  datafile::DataWriter w;
  datafile::WriteOBJT(w, objects, static_cast<uint8_t>(formatVersion));
  std::vector<uint8_t> image = w.Finish();
  const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(image, "OBJT");
  EXPECT_TRUE(chunk);
  if (chunk) {
    *chunkOffset = chunk->data;
    *chunkSize = chunk->size;
  }
  return image;
}

bool LoadObjects(const std::vector<std::optional<datafile::ObjectDef>>& objects, int32_t formatVersion) {
  size_t offset = 0, size = 0;
  std::vector<uint8_t> image = ObjectChunkImage(objects, formatVersion, &offset, &size);
  Object_Init();
  Object_GameData().formatVersion = formatVersion;
  return Object_LoadAll(image, offset, size);
}

datafile::ObjectDef Obj(const std::string& name, int32_t parent) {
  datafile::ObjectDef o;
  o.name = name;
  o.parent = parent;
  return o;
}

void AddEvent(datafile::ObjectDef& o, int32_t type, int32_t number, int32_t code) {
  if (o.events.size() <= static_cast<size_t>(type)) o.events.resize(static_cast<size_t>(type) + 1);
  o.events[static_cast<size_t>(type)].push_back({number, code});
}

void InstanceTest::SetUp() {
  ObjectContainer_Create();
  Sprite_ResetTable();
  // What an earlier test left on the real lists, and its room.
  Room_SetCurrent(nullptr);
  Activation_ClearPending();
  g_CollisionUpdateList.Clear();
  g_CollisionCheckList.Clear();
  g_CollisionAllInstances = false;
  Object_GameData() = ObjectGameData{};
  Object_Init();
  // A running game's globals: a room change or game end an earlier test
  // left pending would stop every event but a few.
  Runner_Globals() = RunnerGlobals{};
  Runner_InitGlobals();
}

void InstanceTest::TearDown() {
  for (CInstance* i : made_) delete i;
  made_.clear();
  Collision_DiscardTree();
  g_CollisionUpdateList.Clear();
  g_CollisionCheckList.Clear();
  Activation_ClearPending();
  RunnerGlobals& g = Runner_Globals();
  g.captionScore = RValue();
  g.captionLives = RValue();
  g.captionHealth = RValue();
  Instance_PendingObjectChanges().count = 0;
  Object_FreeEventLists();
  Object_FreeAll();
  Sprite_ResetTable();
  Instance_ModelHooks() = InstanceModelHooks{};
}

CInstance* InstanceTest::Make(int32_t objectIndex, float x, float y) {
  auto* i = new CInstance(x, y, Instance_NextId(), objectIndex, true);
  made_.push_back(i);
  return i;
}

void InstanceTest::Free(CInstance* instance) {
  made_.erase(std::remove(made_.begin(), made_.end(), instance), made_.end());
  delete instance;
}

std::string InstanceTest::ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const KKTQLException& e) {
    const RValue* message = ThrownMember(e, "message");
    return message ? message->Text() : "";
  }
  return "";
}

RValue CallBuiltin(const char* name, std::initializer_list<RValue> args, CInstance* self, CInstance* other) {
  return CallBuiltin(name, std::vector<RValue>(args), self, other);
}

RValue CallBuiltin(const char* name, std::vector<RValue> values, CInstance* self, CInstance* other) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  const int32_t index = Code_Function_FindBuiltin(name);
  EXPECT_GE(index, 0) << name;
  Builtin_Call(self, other, result, static_cast<int>(pointers.size()), index, pointers.data());
  return result;
}

// The frame state: the value encoding checked byte for byte, the instance
// section saved and loaded in a real room, and the reader's answers to
// damaged input.
#include "rollback/rollback_state.h"

#include <cstring>
#include <functional>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/objects/struct_pool.h"
#include "ds/language/method_builtins.h"
#include "event_env.h"
#include "sequence/anim_curve.h"
#include "world/instance_ids.h"
#include "world/instance_lifecycle.h"
#include "world/variables/global_variables.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian fixture bytes, written by hand.
struct Fixture {
  Bytes b;
  Fixture& u8(uint8_t v) {
    b.push_back(v);
    return *this;
  }
  Fixture& s32(int32_t v) {
    for (int k = 0; k < 4; ++k) b.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k)));
    return *this;
  }
  Fixture& f64(double d) {
    uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b.insert(b.end(), raw, raw + 8);
    return *this;
  }
  Fixture& text(const char* t) {
    b.insert(b.end(), t, t + std::strlen(t) + 1);
    return *this;
  }
};

Bytes Written(IBuffer& buffer) {
  return Bytes(buffer.data, buffer.data + buffer.position);
}

KKObjectBase* NewStruct() {
  KKObjectBase* s = GC_AllocObject(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
  KKObjectBase_InitAsStruct(s);
  return s;
}

RValue StructValue(KKObjectBase* s) {
  RValue v;
  RValue_SetObject(&v, s);
  return v;
}

class RollbackState : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    datafile::ObjectDef a = Obj("a");
    a.managed = true;
    Load({a, Obj("b")});
  }
  CInstance* Managed(float x = 0) {
    CInstance* i = room_->Add(0, x, 0);
    i->instanceFlags |= INSTANCE_MANAGED;
    return i;
  }
  static void Set(KKObjectBase* o, const char* name, const RValue& v) {
    KKObjectBase_AddValue(o, name, &v, RVALUE_FLAG_ALL_ATTRIBUTES);
  }
  static RValue* Member(KKObjectBase* o, const char* name) { return KKObjectBase_FindVarRefByName(o, name); }

  // Saves the room's managed instances; the id block is kept in ids_.
  void Save(IBuffer& buffer) {
    int32_t size = 0, stats[4] = {};
    if (ids_) MemoryManager_Free(ids_);
    ASSERT_TRUE(RollbackState_Save(&buffer, &ids_, &size, stats));
    idsSize_ = size;
  }
  void TearDown() override {
    if (ids_) MemoryManager_Free(ids_);
    EventTest::TearDown();
  }
  int32_t* ids_ = nullptr;
  int32_t idsSize_ = 0;
};

TEST_F(RollbackState, SharedAndSelfReferringStructsAreWrittenOnce) {
  KKObjectBase* shared = NewStruct();
  RValue v = StructValue(shared);
  Buffer_Standard buffer(16, buffer_grow, 1);
  RollbackSerializer writer;
  ASSERT_TRUE(writer.WriteValue(&buffer, nullptr, &v));
  ASSERT_TRUE(writer.WriteValue(&buffer, nullptr, &v));
  EXPECT_EQ(Written(buffer), Fixture()
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(0)
                                 .u8(0)
                                 .s32(0)
                                 .s32(0)  // first: id 0, no members
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(0)
                                 .u8(1)
                                 .s32(0)  // then: seen, id 0
                                 .b);

  KKObjectBase* self = NewStruct();
  RValue sv = StructValue(self);
  Set(self, "me", sv);
  Buffer_Standard cyclic(16, buffer_grow, 1);
  RollbackSerializer second;
  ASSERT_TRUE(second.WriteValue(&cyclic, nullptr, &sv));
  EXPECT_EQ(Written(cyclic), Fixture()
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(0)
                                 .u8(0)
                                 .s32(0)
                                 .s32(1)
                                 .text("me")
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(0)
                                 .u8(1)
                                 .s32(0)
                                 .b);
}

TEST_F(RollbackState, InstancesAndRefsUnderTheMapping) {
  CInstance* top = Managed();
  CInstance* other = Managed();
  RValue asObject;
  RValue_SetObject(&asObject, top);
  RValue otherObject;
  RValue_SetObject(&otherObject, other);
  Buffer_Standard buffer(16, buffer_grow, 1);
  RollbackSerializer plain;
  plain.WriteValue(&buffer, top, &asObject);
  plain.WriteValue(&buffer, top, &otherObject);
  EXPECT_EQ(Written(buffer), Fixture()
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(OBJECT_KIND_INSTANCE)
                                 .s32(-1)
                                 .s32(0)
                                 .s32(VALUE_OBJECT)
                                 .s32(0)
                                 .s32(OBJECT_KIND_INSTANCE)
                                 .s32(other->id)
                                 .s32(0)
                                 .b);

  RValue ref7, ref9;
  RValue_ConstructRefTyped(&ref7, REF_INSTANCE, 7);
  RValue_ConstructRefTyped(&ref9, REF_INSTANCE, 9);
  Buffer_Standard mapped(16, buffer_grow, 1);
  RollbackSerializer withMapping;
  withMapping.instanceIndex.Insert(5, 0);
  withMapping.instanceIndex.Insert(7, 1);
  withMapping.WriteValue(&mapped, nullptr, &ref7);
  withMapping.WriteValue(&mapped, nullptr, &ref9);
  EXPECT_EQ(Written(mapped), Fixture().s32(VALUE_REF).s32(1).s32(VALUE_UNDEFINED).b);
  Buffer_Standard unmapped(16, buffer_grow, 1);
  RollbackSerializer none;
  none.WriteValue(&unmapped, nullptr, &ref9);
  EXPECT_EQ(Written(unmapped), Fixture().s32(VALUE_REF).s32(9).b);
}

TEST_F(RollbackState, AVectorValueCannotBeSerialised) {
  RValue vec;
  vec.kind = VALUE_VEC3;
  Buffer_Standard buffer(16, buffer_grow, 1);
  RollbackSerializer writer;
  EXPECT_EQ(ErrorOf([&] { writer.WriteValue(&buffer, nullptr, &vec); }),
            std::string("Can't serialize RValue with kind=4 (") + RValue_KindName(&vec) + ").");
  EXPECT_EQ(Written(buffer), Fixture().s32(VALUE_VEC3).b);
}

TEST_F(RollbackState, SaveWithoutManagedInstancesIsOneCount) {
  room_->Add(1);  // unmanaged
  CInstance* deferred = Managed();
  deferred->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  Buffer_Standard buffer(16, buffer_grow, 1);
  Save(buffer);
  EXPECT_EQ(Written(buffer), Fixture().s32(0).b);
  EXPECT_EQ(idsSize_, 4);
  EXPECT_EQ(ids_[0], 0);
}

TEST_F(RollbackState, SaveClearsLayerAndTreeBitsAndWritesTheRecordAsLaidOut) {
  CInstance* i = Managed(3);
  i->instanceFlags |= INSTANCE_ON_LAYER | INSTANCE_IN_TREE | INSTANCE_PERSISTENT;
  i->bbox_left = 1, i->bbox_top = 2, i->bbox_right = 3, i->bbox_bottom = 4;
  i->alarm[11] = 77;
  Buffer_Standard buffer(16, buffer_grow, 1);
  Save(buffer);
  ASSERT_EQ(ids_[0], 1);
  EXPECT_EQ(ids_[1], i->id);
  Bytes b = Written(buffer);
  // count, flags, object, sprite, 9 floats, blend, mask, depth, 13 motion, 4 box,
  // persistent, 12 alarms, path flag, int16 mouse-over, float, variable count
  const size_t expected = 4 + 4 * (3 + 9 + 3 + 13 + 4 + 1 + 12 + 1) + 2 + 4 + 4;
  ASSERT_EQ(b.size(), expected);
  uint32_t flags;
  std::memcpy(&flags, &b[4], 4);
  EXPECT_EQ(flags & (INSTANCE_ON_LAYER | INSTANCE_IN_TREE | INSTANCE_BBOX_DIRTY), 0u);
  float box[4];
  std::memcpy(box, &b[4 + 4 * (3 + 9 + 3 + 13)], 16);
  EXPECT_EQ(std::vector<float>(box, box + 4), (std::vector<float>{1, 3, 2, 4}));  // left, right, top, bottom
  int32_t persistent, lastAlarm, pathFlag;
  std::memcpy(&persistent, &b[4 + 4 * 32], 4);
  std::memcpy(&lastAlarm, &b[4 + 4 * 44], 4);
  std::memcpy(&pathFlag, &b[4 + 4 * 45], 4);
  EXPECT_EQ(persistent, 1);
  EXPECT_EQ(lastAlarm, 77);
  EXPECT_EQ(pathFlag, 0);
}

TEST_F(RollbackState, SaveThenLoadRestoresFieldsVariablesSharingAndCycles) {
  CInstance* i = Managed(10);
  CInstance* j = Managed(20);
  KKObjectBase* shared = NewStruct();
  Set(shared, "n", RValue(5.0));
  Set(shared, "self", StructValue(shared));
  Set(i, "s", StructValue(shared));
  Set(i, "t", StructValue(shared));
  RValue list;
  RValue_NewArray(&list, 2);
  RValue_ArrayElement(&list, 1)->real = 9;
  Set(i, "a", list);
  Set(j, "a", list);
  RValue other;
  RValue_SetObject(&other, j);
  Set(i, "o", other);
  Set(i, "label", RValue("hi"));
  i->PathTimeline()->path_position = 0.5f;
  i->alarm[2] = 4;

  Buffer_Standard buffer(128, buffer_grow, 1);
  Save(buffer);
  // Change everything the record holds.
  i->x = 99;
  i->alarm[2] = 0;
  i->PathTimeline()->path_position = 0;
  Set(i, "s", RValue(0.0));
  Set(i, "label", RValue("changed"));
  CInstance* later = Managed();
  const int32_t laterId = later->id;

  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));
  EXPECT_TRUE(later->instanceFlags & INSTANCE_DELETED);
  EXPECT_EQ(Instance_Find(laterId) == later, true);
  EXPECT_EQ(i->x, 10);
  EXPECT_EQ(i->alarm[2], 4);
  EXPECT_EQ(i->pathTimeline->path_position, 0.5f);
  EXPECT_STREQ(Member(i, "label")->Text(), "hi");
  KKObjectBase* s = RValue_GetObject(Member(i, "s"));
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s, shared);                            // a new struct ...
  EXPECT_EQ(RValue_GetObject(Member(i, "t")), s);  // ... held by both variables
  EXPECT_EQ(RValue_GetObject(Member(s, "self")), s);
  EXPECT_STREQ(s->className, "___struct___");
  EXPECT_EQ(Member(s, "n")->real, 5.0);
  EXPECT_EQ(Member(i, "a")->array, Member(j, "a")->array);
  EXPECT_EQ(Member(i, "a")->array->items[1].real, 9);
  EXPECT_EQ(RValue_GetObject(Member(i, "o")), j);
}

// A record's fixed part goes straight to memory when the buffer has room
// for all of it and through the buffer's typed access when not: both ways
// give the same bytes and read back the same fields.
TEST_F(RollbackState, ARecordIsTheSameWithOrWithoutRoomInTheBuffer) {
  CInstance* i = Managed(5);
  i->alarm[3] = 8;
  i->PathTimeline()->path_position = 0.25f;
  i->PathTimeline()->timeline_speed = 2;
  i->mouseOverState = 3;
  Set(i, "hp", RValue(4.0));
  Set(i, "name", RValue("x"));
  // Numbers and bools among other elements, and an array inside.
  RValue mixed, inner;
  RValue_NewArray(&mixed, 4);
  RValue_ArrayElement(&mixed, 0)->real = 4.5;
  RValue_AssignBool(RValue_ArrayElement(&mixed, 1), true);
  RValue_SetString(RValue_ArrayElement(&mixed, 2), "s");
  RValue_NewArray(&inner, 1);
  RValue_ArrayElement(&inner, 0)->real = -1;
  RValue_CopyAssign(RValue_ArrayElement(&mixed, 3), &inner);
  Set(i, "mixed", mixed);
  Buffer_Standard tight(1, buffer_grow, 1);  // grows under every number
  Save(tight);
  Buffer_Standard roomy(4096, buffer_grow, 1);
  Save(roomy);
  const Bytes bytes = Written(roomy);
  ASSERT_EQ(Written(tight), bytes);

  // A wrapping buffer is always read through the typed access.
  for (const int type : {buffer_wrap, buffer_fixed}) {
    SCOPED_TRACE(type);
    i->x = 0;
    i->alarm[3] = 0;
    i->PathTimeline()->path_position = 1;
    i->PathTimeline()->timeline_speed = 0;
    i->mouseOverState = 0;
    Set(i, "hp", RValue(0.0));
    Bytes copy = bytes;
    Buffer_Standard read(copy.data(), static_cast<int32_t>(copy.size()), type, 1, false);
    ASSERT_TRUE(RollbackState_Load(&read, ids_));
    if (type == buffer_fixed) {  // a wrapping one is back at 0
      EXPECT_EQ(read.position, static_cast<int32_t>(copy.size()));
    }
    EXPECT_EQ(i->x, 5);
    EXPECT_EQ(i->alarm[3], 8);
    EXPECT_EQ(i->pathTimeline->path_position, 0.25f);
    EXPECT_EQ(i->pathTimeline->timeline_speed, 2);
    EXPECT_EQ(i->mouseOverState, 3);
    EXPECT_EQ(Member(i, "hp")->real, 4.0);
    EXPECT_STREQ(Member(i, "name")->Text(), "x");
    RValueArray* elements = Member(i, "mixed")->array;
    ASSERT_EQ(elements->length, 4);
    EXPECT_EQ(elements->items[0].real, 4.5);
    EXPECT_EQ(elements->items[1].Kind(), static_cast<uint32_t>(VALUE_BOOL));
    EXPECT_EQ(elements->items[1].real, 1.0);
    EXPECT_STREQ(elements->items[2].Text(), "s");
    ASSERT_EQ(elements->items[3].Kind(), static_cast<uint32_t>(VALUE_ARRAY));
    EXPECT_EQ(elements->items[3].array->items[0].real, -1);
  }
}

// The reader's tables outlive a load: an id defined by one state means
// nothing in the next, and a load that failed leaves the next one sound.
TEST_F(RollbackState, EachLoadReadsOnlyItsOwnObjects) {
  CInstance* i = Managed();
  KKObjectBase* s = NewStruct();
  Set(s, "n", RValue(1.0));
  Set(i, "s", StructValue(s));
  Buffer_Standard buffer(64, buffer_grow, 1);
  Save(buffer);  // the struct is object 0
  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));

  // A record whose only member names object 0 without defining it.
  Fixture f;
  f.s32(1).s32(static_cast<int32_t>(INSTANCE_MANAGED));
  for (int k = 0; k < 45; ++k) f.s32(0);
  f.u8(0)
      .u8(0)
      .s32(0)
      .s32(1)
      .text("s")
      .s32(VALUE_OBJECT)
      .s32(0)
      .s32(OBJECT_KIND_STRUCT)
      .u8(REFERENCE_SEEN)
      .s32(0);
  Buffer_Standard stray(f.b.data(), static_cast<int32_t>(f.b.size()), buffer_fixed, 1, false);
  std::string error;
  try {
    RollbackState_Load(&stray, ids_);
  } catch (const KKTQLException& e) {
    error = KKObjectBase_FindVarRefByName(RValue_GetObject(&e.value), "message")->Text();
  }
  EXPECT_EQ(error, "RefID 0 has no object (malformed input?).");
  Error_State().occurred = false;

  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));
  KKObjectBase* read = RValue_GetObject(Member(i, "s"));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(Member(read, "n")->real, 1.0);
}

TEST_F(RollbackState, LoadCases) {
  // A saved instance that is gone is made again with a new id and its own object.
  CInstance* i = Managed(7);
  Set(i, "v", RValue(3.0));
  Buffer_Standard buffer(64, buffer_grow, 1);
  Save(buffer);
  const int32_t oldId = i->id;
  room_->Forget(i);
  i->UnregisterID();
  delete i;
  CInstance* deferredEarly = Managed();
  deferredEarly->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
  deferredEarly->deferredDestroyFrame = 0;
  CInstance* unmanaged = room_->Add(1);
  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));
  std::vector<CInstance*> remade;
  for (CInstance* a : room_->Active())
    if (a != deferredEarly && a != unmanaged && !(a->instanceFlags & INSTANCE_DELETED)) remade.push_back(a);
  ASSERT_EQ(remade.size(), 1u);
  EXPECT_NE(remade[0]->id, oldId);
  EXPECT_EQ(remade[0]->object_index, 0);
  EXPECT_EQ(remade[0]->x, 7);
  EXPECT_EQ(Member(remade[0], "v")->real, 3.0);
  EXPECT_FALSE(deferredEarly->instanceFlags &
               INSTANCE_DELETED);  // deferred at or before the frame: untouched
  EXPECT_FALSE(unmanaged->instanceFlags & INSTANCE_DELETED);

  // Without a list and a count of 0 only the clean-up runs.
  Buffer_Standard empty(8, buffer_grow, 1);
  Buffer_PutS32(&empty, 0);
  empty.position = 0;
  ASSERT_TRUE(RollbackState_Load(&empty, nullptr));
  EXPECT_TRUE(remade[0]->instanceFlags & INSTANCE_DELETED);
}

// The rest of the load's cases: each saves the room, changes it, loads the
// state back and checks one rule.
TEST_F(RollbackState, LoadCaseTable) {
  struct Case {
    const char* what;
    std::function<void(std::vector<CInstance*>&)> afterSave;  // the saved instances
    bool withList;
    std::function<void(const std::vector<CInstance*>&)> check;
  };
  const std::vector<Case> cases = {
      {"a managed instance whose deferred destroy lies after this frame is cleaned up",
       [&](std::vector<CInstance*>& made) {
         CInstance* later = Managed();
         later->instanceFlags |= INSTANCE_DESTROY_DEFERRED;
         later->deferredDestroyFrame = Runner_Globals().frameNumber + 1;
         made.push_back(later);
       },
       true,
       [](const std::vector<CInstance*>& made) { EXPECT_TRUE(made[2]->instanceFlags & INSTANCE_DELETED); }},
      {"a live instance is read without binding: it keeps its object, takes the record's fields",
       [](std::vector<CInstance*>& made) {
         made[0]->object_index = 1;
         made[0]->x = 50;
       },
       true,
       [](const std::vector<CInstance*>& made) {
         EXPECT_FALSE(made[0]->instanceFlags & INSTANCE_DELETED);
         EXPECT_EQ(made[0]->object_index, 1);
         EXPECT_EQ(made[0]->x, 3);
       }},
      {"a live instance taken off its layer is put back on it",
       [&](std::vector<CInstance*>& made) {
         const int32_t layer = made[0]->layer;
         ASSERT_NE(layer, -1);
         room_->room->RemoveInstanceElement(room_->room->FindLayerByID(layer), made[0]);
         made[0]->layer = layer;
         ASSERT_NE(room_->room->GetInstanceLayerID(made[0]->id), layer);
       },
       true,
       [&](const std::vector<CInstance*>& made) {
         EXPECT_NE(made[0]->layer, -1);
         EXPECT_EQ(room_->room->GetInstanceLayerID(made[0]->id), made[0]->layer);
       }},
      {"without a list every managed instance is cleaned up and every record made again, in order",
       [](std::vector<CInstance*>&) {}, false,
       [&](const std::vector<CInstance*>& made) {
         EXPECT_TRUE(made[0]->instanceFlags & INSTANCE_DELETED);
         EXPECT_TRUE(made[1]->instanceFlags & INSTANCE_DELETED);
         std::vector<CInstance*> remade;
         for (CInstance* a : room_->Active())
           if (!(a->instanceFlags & INSTANCE_DELETED)) remade.push_back(a);
         ASSERT_EQ(remade.size(), 2u);
         EXPECT_EQ(remade[0]->x, 3);
         EXPECT_EQ(remade[1]->x, 4);
         EXPECT_EQ(remade[0]->object_index, 0);
         EXPECT_STREQ(Member(remade[1], "name")->Text(), "second");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (CInstance* a : room_->Active())
      if (!(a->instanceFlags & INSTANCE_DELETED)) Instance_Destroy(a, a, -1, false, true);
    std::vector<CInstance*> made = {Managed(3), Managed(4)};
    Set(made[0], "name", RValue("first"));
    Set(made[1], "name", RValue("second"));
    Buffer_Standard buffer(64, buffer_grow, 1);
    Save(buffer);
    c.afterSave(made);
    buffer.position = 0;
    ASSERT_TRUE(RollbackState_Load(&buffer, c.withList ? ids_ : nullptr));
    c.check(made);
  }
}

// Instances of one object with different members, and equal texts: each
// member comes back under its own name and every text as it was.
TEST_F(RollbackState, LoadKeepsNamesAndTextsApartAcrossInstances) {
  CInstance* i = Managed();
  CInstance* j = Managed();
  CInstance* k = Managed();
  Set(i, "alpha", RValue("same"));
  Set(i, "beta", RValue("other"));
  Set(j, "beta", RValue("same"));
  Set(j, "gamma", RValue(2.0));
  Set(k, "alpha", RValue("same"));
  Set(k, "beta", RValue("same"));
  Set(k, "gamma", RValue(""));
  Buffer_Standard buffer(64, buffer_grow, 1);
  Save(buffer);
  for (CInstance* a : {i, k}) Set(a, "alpha", RValue("changed"));
  for (CInstance* a : {i, j, k}) Set(a, "beta", RValue("changed"));
  for (CInstance* a : {j, k}) Set(a, "gamma", RValue("changed"));
  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));
  const auto absent = [](RValue* m) { return !m || m->IsUnset(); };
  EXPECT_STREQ(Member(i, "alpha")->Text(), "same");
  EXPECT_STREQ(Member(i, "beta")->Text(), "other");
  EXPECT_TRUE(absent(Member(i, "gamma")));
  EXPECT_TRUE(absent(Member(j, "alpha")));
  EXPECT_STREQ(Member(j, "beta")->Text(), "same");
  EXPECT_EQ(Member(j, "gamma")->real, 2.0);
  EXPECT_STREQ(Member(k, "alpha")->Text(), "same");
  EXPECT_STREQ(Member(k, "beta")->Text(), "same");
  EXPECT_STREQ(Member(k, "gamma")->Text(), "");
  // A text read back is a value of its own: changing one member leaves the others.
  RValue_SetString(Member(k, "alpha"), "mine");
  EXPECT_STREQ(Member(k, "beta")->Text(), "same");
  EXPECT_STREQ(Member(j, "beta")->Text(), "same");
}

TEST_F(RollbackState, DetachedReadMakesInstancesWithIdZeroInRecordOrder) {
  Managed(1);
  Managed(2);
  Buffer_Standard buffer(64, buffer_grow, 1);
  Save(buffer);
  buffer.position = 0;
  std::vector<CInstance*> read;
  ASSERT_TRUE(RollbackState_ReadDetached(&buffer, &read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0]->id, 0);
  EXPECT_EQ(read[0]->x, 1);
  EXPECT_EQ(read[1]->x, 2);
  for (CInstance* d : read) delete d;
  read.clear();

  // A count the bytes cannot hold makes nothing; a record cut short ends
  // the read at the end of the bytes, however many records were claimed.
  Bytes claimsMillions = Fixture().s32(16000000).u8(6).b;
  Buffer_Standard lying(claimsMillions.data(), static_cast<int32_t>(claimsMillions.size()), buffer_fixed, 1,
                        false);
  std::string error;
  try {
    RollbackState_ReadDetached(&lying, &read);
  } catch (const KKTQLException& e) {
    error = KKObjectBase_FindVarRefByName(RValue_GetObject(&e.value), "message")->Text();
  }
  EXPECT_EQ(error, "Invalid count 16000000 (malformed input?).");
  EXPECT_TRUE(read.empty());
  Bytes cutShort = Fixture().s32(5).s32(0).s32(0).s32(0).s32(0).s32(0).s32(0).b;
  Buffer_Standard shortRecord(cutShort.data(), static_cast<int32_t>(cutShort.size()), buffer_fixed, 1, false);
  EXPECT_TRUE(RollbackState_ReadDetached(&shortRecord, &read));
  EXPECT_EQ(read.size(), 1u);
  for (CInstance* d : read) delete d;
}

// One value read from bytes, with the error it raised ("" for none).
std::string ReadError(const Bytes& bytes, std::vector<int32_t> ids = {}) {
  Buffer_Standard buffer(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), buffer_fixed,
                         1, false);
  RollbackDeserializer reader(ids);
  RValue value;
  KKObjectBase* owner = NewStruct();
  try {
    reader.ReadValue(&buffer, nullptr, owner, &value);
  } catch (const KKTQLException& e) {
    RValue* message = KKObjectBase_FindVarRefByName(RValue_GetObject(&e.value), "message");
    return message ? message->Text() : "?";
  }
  return "";
}

TEST_F(RollbackState, ReaderRefusesDamagedInput) {
  struct Case {
    Bytes bytes;
    std::vector<int32_t> ids;
    const char* error;
  };
  const Case cases[] = {
      {Fixture().s32(99).b, {}, "Invalid RValue in deserialisation."},
      {Fixture().s32(VALUE_ARRAY).u8(4).b, {}, "Invalid ReferenceKind 4 (malformed input?)."},
      {Fixture().s32(VALUE_ARRAY).u8(1).s32(3).b, {}, "RefID 3 has no object (malformed input?)."},
      {Fixture().s32(VALUE_REF).s32(-1).b,
       {5, 7},
       "Instance mapping is enabled but we tried to deserialise an out of range index. -1 is not in [0, 2]."},
      {Fixture().s32(VALUE_REF).s32(2).b,
       {5, 7},
       "Instance mapping is enabled but we tried to deserialise an out of range index. 2 is not in [0, 2]."},
      {Fixture().s32(VALUE_OBJECT).s32(0).s32(OBJECT_KIND_WEAKREF).u8(0).s32(0).b,
       {},
       "No idea how to create OBJECT_KIND=6."},
      {Fixture().s32(VALUE_ARRAY).u8(0).s32(0).s32(-1).b, {}, "Invalid count -1 (malformed input?)."},
      {Fixture().s32(VALUE_ARRAY).u8(0).s32(0).s32(1000).b, {}, "Invalid count 1000 (malformed input?)."},
      {Fixture().s32(VALUE_OBJECT).s32(0).s32(0).u8(0).s32(0).s32(50).b,
       {},
       "Invalid count 50 (malformed input?)."},
      // a struct's id used where an array is read
      {Fixture()
           .s32(VALUE_OBJECT)
           .s32(0)
           .s32(0)
           .u8(0)
           .s32(0)
           .s32(1)
           .text("m")
           .s32(VALUE_ARRAY)
           .u8(1)
           .s32(0)
           .b,
       {},
       "RefID 0 has no object (malformed input?)."},
      {Fixture().s32(VALUE_ARRAY).u8(2).b, {}, "Invalid ReferenceKind 2 (malformed input?)."},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadError(c.bytes, c.ids), c.error);
  EXPECT_EQ(ReadError(Fixture().s32(VALUE_REF).s32(1).b, {5, 7}), "");
}

TEST_F(RollbackState, ReaderRestoresTheMappedRefAndAnAnonymousArray) {
  Bytes bytes = Fixture().s32(VALUE_REF).s32(1).s32(VALUE_ARRAY).u8(3).s32(0).b;
  Buffer_Standard buffer(bytes.data(), static_cast<int32_t>(bytes.size()), buffer_fixed, 1, false);
  RollbackDeserializer reader({5, 7});
  RValue ref, array;
  reader.ReadValue(&buffer, nullptr, nullptr, &ref);
  reader.ReadValue(&buffer, nullptr, nullptr, &array);
  EXPECT_EQ(ref.Kind(), VALUE_REF);
  EXPECT_EQ(ref.i32, 7);
  EXPECT_EQ(static_cast<uint32_t>(ref.i64 >> 32), REF_INSTANCE);
  ASSERT_EQ(array.Kind(), VALUE_ARRAY);
  EXPECT_EQ(array.array->length, 0);
}

TEST_F(RollbackState, MethodsAndCurvesRoundTrip) {
  CInstance* i = Managed();
  const int32_t index = Code_Function_FindBuiltin("instance_exists");
  ASSERT_GE(index, 0);
  KKObjectBase* bound = NewStruct();
  Set(bound, "k", RValue(8.0));
  RValue args[2];
  RValue_SetObject(&args[0], bound);
  RValue_ConstructFromReal(&args[1], index);
  RValue boundMethod;
  F_Method_method(boundMethod, i, i, 2, args);
  ASSERT_NE(RValue_GetObject(&boundMethod), nullptr);
  Set(i, "m", boundMethod);

  auto* curve = new CAnimCurve();
  curve->name = "c";
  auto* channel = new CAnimCurveChannel();
  channel->name = "ch";
  auto* point = new CCurvePoint();
  point->posx = 0.5f;
  point->outHandleY = 2;
  channel->SetPoints({point});
  curve->SetChannels({channel});
  RValue curveValue;
  RValue_SetObject(&curveValue, curve);
  Set(i, "c", curveValue);

  Buffer_Standard buffer(128, buffer_grow, 1);
  Save(buffer);
  Set(i, "m", RValue(0.0));
  Set(i, "c", RValue(0.0));
  const int32_t tableCount = CAnimCurveManager::Get().count;
  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));

  auto* method = static_cast<CScriptRef*>(RValue_GetObject(Member(i, "m")));
  ASSERT_NE(method, nullptr);
  ASSERT_TRUE(method->IsMethod());
  EXPECT_EQ(Method_GetFunctionIndex(method), index);
  KKObjectBase* self = RValue_GetObject(&method->boundSelf);
  ASSERT_NE(self, nullptr);
  EXPECT_EQ(Member(self, "k")->real, 8.0);

  auto* read = static_cast<CAnimCurve*>(RValue_GetObject(Member(i, "c")));
  ASSERT_NE(read, nullptr);
  ASSERT_EQ(read->objectKind, OBJECT_KIND_ANIMCURVE);
  EXPECT_STREQ(read->Name(), "c");
  ASSERT_EQ(read->channels.size(), 1u);
  EXPECT_STREQ(read->channels[0]->Name(), "ch");
  ASSERT_EQ(read->channels[0]->points.size(), 1u);
  EXPECT_EQ(read->channels[0]->points[0]->posx, 0.5f);
  EXPECT_EQ(read->channels[0]->points[0]->outHandleY, 2.0f);
  // A curve read back takes the first free curve id and is found by it;
  // the table does not hold it (its collection: anim_curve_collect_test).
  CAnimCurveManager& table = CAnimCurveManager::Get();
  EXPECT_EQ(table.count, tableCount + 1);
  EXPECT_EQ(table.GetCurveFromID(read->id), read);
  EXPECT_TRUE(AnimCurve_Exists(read->id));
  EXPECT_FALSE(read->heldByTable);
}

TEST_F(RollbackState, PendingInstancesAreResolvedIntoTheMemberOrNamed) {
  const int32_t next = Instance_IdCounter() + 1;
  const Bytes bytes = Fixture()
                          .s32(VALUE_OBJECT)
                          .s32(0)
                          .s32(0)
                          .u8(0)
                          .s32(0)
                          .s32(1)
                          .text("who")
                          .s32(VALUE_OBJECT)
                          .s32(0)
                          .s32(OBJECT_KIND_INSTANCE)
                          .s32(next)
                          .s32(0)
                          .b;
  Buffer_Standard buffer(const_cast<uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()), buffer_fixed,
                         1, false);
  RollbackDeserializer reader;
  RValue value;
  reader.ReadValue(&buffer, nullptr, nullptr, &value);
  KKObjectBase* s = RValue_GetObject(&value);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(Member(s, "who")->Kind(), VALUE_NULL);
  CInstance* later = Managed();
  ASSERT_EQ(later->id, next);
  reader.ResolvePendingInstances();
  EXPECT_EQ(RValue_GetObject(Member(s, "who")), later);

  RollbackDeserializer missing;
  RValue slot;
  missing.pendingInstances.push_back({&slot, 999, 0});
  EXPECT_EQ(ErrorOf([&] { missing.ResolvePendingInstances(); }),
            "Couldn't find instance 999 of object 0 (a) referenced in rollback data.");
}

TEST_F(RollbackState, LayerRepairLeavesAnInstanceWhoseLayerIsGone) {
  CInstance* i = Managed();
  i->layer = 12345;  // names no layer of the room
  Buffer_Standard buffer(64, buffer_grow, 1);
  Save(buffer);
  buffer.position = 0;
  ASSERT_TRUE(RollbackState_Load(&buffer, ids_));
  EXPECT_EQ(i->layer, 12345);
}

}  // namespace

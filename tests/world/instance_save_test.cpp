// The saved-instance record.
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/code/variable_names.h"
#include "instance_env.h"

namespace {

class InstanceSave : public InstanceTest {
 protected:
  void SetUp() override {
    InstanceTest::SetUp();
    datafile::ObjectDef o = Obj("o");
    o.sprite = 2;
    ASSERT_TRUE(LoadObjects({o, Obj("p")}));
  }
  template <typename T>
  static T At(const IBuffer& b, size_t offset) {
    T v;
    std::memcpy(&v, b.data + offset, sizeof v);
    return v;
  }
};

TEST_F(InstanceSave, PlainRecordIs184BytesInFieldOrder) {
  CInstance* i = Make(0, 12.5f, -3);
  i->id = 100123;
  i->image_blend = 0xABCDEF;
  i->SetAlarm(11, 9);
  i->layer = 77;
  Buffer_Standard b(0, buffer_grow, 1);
  i->WriteSaved(&b);
  ASSERT_EQ(b.usedSize, 184);
  EXPECT_EQ(At<int32_t>(b, 0), 100123);
  EXPECT_EQ(At<uint32_t>(b, 4), i->instanceFlags);
  EXPECT_EQ(At<int32_t>(b, 8), 0);
  EXPECT_EQ(At<int32_t>(b, 12), 2);
  EXPECT_EQ(At<uint32_t>(b, 40), 0xABCDEFu);
  EXPECT_EQ(At<float>(b, 52), 12.5f);
  EXPECT_EQ(At<float>(b, 88), 270.0f);
  EXPECT_EQ(At<int32_t>(b, 168), 9);
  EXPECT_EQ(At<int32_t>(b, 172), 0);
  EXPECT_EQ(At<int32_t>(b, 176), 77);
  EXPECT_EQ(At<int32_t>(b, 180), 0);
}

TEST_F(InstanceSave, RoundTripWithPathAndVariables) {
  CInstance* i = Make(1, 4, 5);
  i->SetPathIndex(3);
  i->SetPathPosition(0.25f);
  i->SetPathXOrigin(8);
  i->SetTimelineSpeed(2);
  i->instanceFlags |= INSTANCE_PERSISTENT;
  int32_t hp = Code_Variable_FindAllocSlot("hp"), tag = Code_Variable_FindAllocSlot("tag");
  RValue_AssignReal(i->GetOwnVarRef(hp), 3.5);
  RValue_SetString(i->GetOwnVarRef(tag), "boss");
  Buffer_Standard b(0, buffer_grow, 1);
  i->WriteSaved(&b);
  EXPECT_EQ(At<int32_t>(b, 172), 1);
  CInstance* r = Make(-1);
  b.Seek(0, 0);
  r->ReadSaved(&b, true);
  EXPECT_EQ(b.position, b.usedSize);
  EXPECT_EQ(r->id, i->id);
  EXPECT_EQ(r->object_index, 1);
  EXPECT_TRUE(Object_Get(1)->instances.Contains(r));
  EXPECT_EQ(r->x, 4.0f);
  EXPECT_TRUE(r->Has(INSTANCE_PERSISTENT));
  ASSERT_NE(r->pathTimeline, nullptr);
  EXPECT_EQ(r->pathTimeline->path_index, 3);
  EXPECT_EQ(r->pathTimeline->path_position, 0.25f);
  EXPECT_EQ(r->pathTimeline->pathXOrigin, 8.0f);
  EXPECT_EQ(r->pathTimeline->timeline_speed, 2.0f);
  EXPECT_EQ(r->GetOwnVarRef(hp)->real, 3.5);
  EXPECT_STREQ(r->GetOwnVarRef(tag)->Text(), "boss");
}

// A variable that already holds a string, read again from a record (and
// repeated in it, as damaged data may): each read releases what it replaces.
TEST_F(InstanceSave, ReadingOverAStringVariableReleasesIt) {
  CInstance* i = Make(1);
  int32_t tag = Code_Variable_FindAllocSlot("tag");
  RValue_SetString(i->GetOwnVarRef(tag), "saved");
  Buffer_Standard b(0, buffer_grow, 1);
  i->WriteSaved(&b);
  // The same id and value a second time, and a count of two (the count
  // follows the 180 bytes of fields of a record without a path).
  ASSERT_EQ(At<int32_t>(b, 180), 1);
  Buffer_PutS32(&b, tag);
  RValue_WriteToBuffer(i->GetOwnVarRef(tag), &b);
  const int32_t two = 2;
  std::memcpy(b.data + 180, &two, sizeof two);

  RValue old("before");
  CInstance* r = Make(-1);
  *r->GetOwnVarRef(tag) = old;
  ASSERT_EQ(old.str->refCount, 2);
  b.Seek(0, 0);
  r->ReadSaved(&b, true);
  EXPECT_EQ(b.position, b.usedSize);
  EXPECT_EQ(old.str->refCount, 1);
  EXPECT_STREQ(r->GetOwnVarRef(tag)->Text(), "saved");
  EXPECT_EQ(r->GetOwnVarRef(tag)->str->refCount, 1);
}

TEST_F(InstanceSave, DeactivatedRecordStaysOutOfItsObjectsLists) {
  CInstance* i = Make(1);
  i->instanceFlags |= INSTANCE_DEACTIVATED;
  Buffer_Standard b(0, buffer_grow, 1);
  i->WriteSaved(&b);
  CInstance* r = Make(-1);
  r->instanceFlags |= INSTANCE_ON_LAYER;
  b.Seek(0, 0);
  r->ReadSaved(&b, true);
  EXPECT_TRUE(r->Has(INSTANCE_DEACTIVATED));
  EXPECT_TRUE(r->Has(INSTANCE_ON_LAYER));  // kept from before the read
  EXPECT_EQ(r->objectRecord, Object_Get(1));
  EXPECT_FALSE(Object_Get(1)->instances.Contains(r));
}

}  // namespace

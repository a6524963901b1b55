// The rig section: its exact sizes and bytes, a round trip of everything a
// node stores, and sections that are refused without leaving a rig behind.
#include "ds/collections/ds_registry.h"
#include "rig_env.h"

namespace {

using RigSectionTest = RigTest;

constexpr int kU8 = 1, kU16 = 3, kF32 = 8, kBool = 10, kString = 11;

RValue NewBuffer(int type = 1, int alignment = 1) {
  return RigTest::Builtin("buffer_create", {RValue(16), RValue(type), RValue(alignment)});
}
double Tell(const RValue& buffer) {
  return RigTest::Builtin("buffer_tell", {buffer}).real;
}
double Peek(const RValue& buffer, int offset, int type) {
  const RValue v = RigTest::Builtin("buffer_peek", {buffer, RValue(offset), RValue(type)});
  return RValue_AsReal(&v);
}
int ListsInUse() {
  int32_t maxIndex = 0, length = 0;
  return DsList_CountInUse(&maxIndex, &length);
}

// A buffer of exactly the values given, its position at 0.
struct Field {
  int type;
  RValue value;
};
RValue BufferOf(const std::vector<Field>& fields) {
  RValue buffer = NewBuffer();
  for (const Field& f : fields) RigTest::Builtin("buffer_write", {buffer, RValue(f.type), f.value});
  RigTest::Builtin("buffer_resize", {buffer, RValue(Tell(buffer))});
  RigTest::Builtin("buffer_seek", {buffer, RValue(0), RValue(0)});
  return buffer;
}
// One node record's fields: an identity frame at (x, 0, 0).
std::vector<Field> Record(const char* name, bool bone, double parent, double x = 0) {
  std::vector<Field> f = {
      {kString, RValue(name)}, {kBool, RValue(bone)}, {kU16, RValue(parent)}, {kU8, RValue(0)}};
  for (double v : {0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, x / 2, 0.0, 0.0, 0.0}) f.push_back({kF32, RValue(v)});
  return f;
}
std::vector<Field> Header(double count, const char* tag = "Rig") {
  return {{kString, RValue(tag)}, {kU16, RValue(count)}};
}
std::vector<Field> Join(std::vector<std::vector<Field>> parts) {
  std::vector<Field> all;
  for (auto& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST_F(RigSectionTest, SectionSizesAndBytes) {
  RValue buffer = NewBuffer();
  RValue empty = NewRig();
  CallGlobalMethod("rig_write_to_buffer", {buffer, empty});
  EXPECT_EQ(Tell(buffer), 6);
  // A node list below 0 stores no nodes either.
  *KKObjectBase_FindVarRefByName(empty.obj, "nodeList") = RValue(-1);
  CallGlobalMethod("rig_write_to_buffer", {buffer, empty});
  EXPECT_EQ(Tell(buffer), 12);
  const double expected[] = {'R', 'i', 'g', 0, 0, 0};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(Peek(buffer, i, kU8), expected[i % 6]) << i;

  // One root named "0": 56 bytes, every field where the format puts it.
  RValue one = NewRig();
  Add(one, 1, 2, 3, -1, false);
  RValue single = NewBuffer();
  CallGlobalMethod("rig_write_to_buffer", {single, one});
  EXPECT_EQ(Tell(single), 56);
  EXPECT_EQ(Peek(single, 4, kU16), 1);
  EXPECT_EQ(Peek(single, 6, kU8), '0');
  EXPECT_EQ(Peek(single, 7, kU8), 0);
  EXPECT_EQ(Peek(single, 8, kBool), 0);
  EXPECT_EQ(Peek(single, 9, kU16), 0);
  EXPECT_EQ(Peek(single, 11, kU8), 0);
  const std::vector<double> bend = {1, 0, 0}, dq = NodeReals(one, 0, kWorldDQ);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(Peek(single, 12 + 4 * k, kF32), bend[k]);
  for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(Peek(single, 24 + 4 * k, kF32), dq[k]);

  // Reading the empty section gives an empty rig.
  RigTest::Builtin("buffer_seek", {buffer, RValue(0), RValue(0)});
  RValue read = CallGlobalMethod("rig_read_from_buffer", {buffer});
  ASSERT_EQ(read.Kind(), static_cast<uint32_t>(VALUE_OBJECT));
  EXPECT_EQ(Call(read, "get_node_number").real, 0);
  EXPECT_EQ(Member(read, "boneNum").real, 0);
  EXPECT_EQ(Member(read, "nodeNum").real, 0);
  EXPECT_EQ(Tell(buffer), 6);
}

TEST_F(RigSectionTest, RoundTripKeepsWhatANodeStores) {
  RValue rig = NewRig();
  Add(rig, 0, 0, 0, -1, false);
  Add(rig, 0, 2, 0, 0, true);
  Add(rig, 1, 3, 0, 1, true);
  Add(rig, -1, 3, 1, 1, true);
  Add(rig, 3, 0, 0, 0, false);
  Node(rig, 0).array->items[kName] = RValue("hips");
  Node(rig, 3).array->items[kName] = RValue("");
  Call(rig, "node_set_locked", {RValue(2), RValue(true)});
  Call(rig, "node_set_locked", {RValue(4), RValue(1)});
  Node(rig, 1).array->items[kLocked] = RValue(2);                  // stored as the number it is
  Node(rig, 3).array->items[bendVector] = Numbers({0.6, 0.8, 0});  // not what update_node makes
  Node(rig, 1).array->items[lockedPosition] = Numbers({1, 2, 3});

  RValue buffer = NewBuffer(1, 1);
  Builtin("buffer_write", {buffer, RValue(kU8), RValue(7)});  // the section need not start at 0
  CallGlobalMethod("rig_write_to_buffer", {buffer, rig});
  const double end = Tell(buffer);
  EXPECT_EQ(end, 1 + 6 + 5 * 48 + (5 + 2 + 2 + 1 + 2));
  Builtin("buffer_seek", {buffer, RValue(0), RValue(1)});
  RValue back = CallGlobalMethod("rig_read_from_buffer", {buffer});
  EXPECT_EQ(Tell(buffer), end);
  ASSERT_EQ(Call(back, "get_node_number").real, 5);

  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    RValue a = Node(rig, i), b = Node(back, i);
    EXPECT_STREQ(Entry(b, kName).Text(), Entry(a, kName).Text());
    // The flags and the parent come back as integer numbers.
    EXPECT_EQ(tql::Real(Entry(b, kIsBone)), tql::Truthy(Entry(a, kIsBone)) ? 1 : 0);
    EXPECT_EQ(tql::Real(Entry(b, kParent)), Entry(a, kParent).real);
    EXPECT_EQ(tql::Real(Entry(b, kLocked)), tql::Real(Entry(a, kLocked)));
    EXPECT_NE(Entry(b, kParent).Kind(), static_cast<uint32_t>(VALUE_REAL));
    ExpectNearAll(Reals(Entry(b, bendVector)), Reals(Entry(a, bendVector)), 1e-7);
    // Bones come back re-aimed from their stored frames: the same frames.
    ExpectNearAll(Reals(Entry(b, kWorldDQ)), Reals(Entry(a, kWorldDQ)), 1e-6);
    ExpectNearAll(Reals(Entry(b, localDQ)), Reals(Entry(a, localDQ)), 1e-6);
    EXPECT_NEAR(Entry(b, boneLength).real, Entry(a, boneLength).real, 1e-6);
    EXPECT_EQ(Reals(Entry(b, kChildren)), Reals(Entry(a, kChildren)));
    EXPECT_EQ(Reals(Entry(b, kDescendants)), Reals(Entry(a, kDescendants)));
    EXPECT_EQ(Entry(b, lockedPosition).Kind(), static_cast<uint32_t>(VALUE_REAL));
    EXPECT_EQ(Entry(b, lockedPosition).real, 0);
  }
  EXPECT_EQ(ListReals(Member(back, "bindMap")), ListReals(Member(rig, "bindMap")));
  EXPECT_EQ(Member(back, "boneNum").real, 3);
  EXPECT_EQ(Member(back, "nodeNum").real, 5);
  EXPECT_NE(Member(back, "nodeList").i64, Member(rig, "nodeList").i64);
}

// Sections that do not begin with the tag: the message, undefined, and no
// rig or list made.
TEST_F(RigSectionTest, SectionsWithoutTheTagMakeNoRig) {
  const std::string message =
      "Error in script anim_rig_read_from_buffer: Trying to read from a section that does not contain a "
      "rig.\n";
  for (const std::vector<Field>& fields :
       {Join({Header(1, "Rog"), Record("0", false, 0)}), Join({{{kU16, RValue(0)}}})}) {
    RValue buffer = BufferOf(fields);
    const int lists = ListsInUse();
    Messages();
    EXPECT_TRUE(CallGlobalMethod("rig_read_from_buffer", {buffer}).IsUndefined());
    EXPECT_EQ(Messages(), message);
    EXPECT_EQ(ListsInUse(), lists);
  }
}

// The reader checks nothing else: a count past the records and a buffer
// that ends inside a record give the buffer's read error, a parent not yet
// read the runtime's error for a node that is no array, and no rig or list
// is left behind; a parent that is the node itself is read as it stands.
TEST_F(RigSectionTest, TheReaderLeavesItsErrorsToTheBufferAndTheRuntime) {
  const struct {
    const char* name;
    std::vector<Field> fields;
    const char* error;  // the start of the error, or null for a rig
  } cases[] = {
      {"count past the records", Join({Header(3), Record("0", false, 0), Record("1", true, 0)}),
       "Attempting to read from outside the buffer, returning 0"},
      {"the largest count", Join({Header(65535), Record("0", false, 0)}),
       "Attempting to read from outside the buffer, returning 0"},
      {"ends inside a record", Join({Header(1), {{kString, RValue(std::string(60, 'n').c_str())}}}),
       "Attempting to read from outside the buffer, returning 0"},
      {"parent after the node", Join({Header(2), Record("0", false, 0), Record("1", true, 40000)}), ""},
      {"a parent cycle",
       Join({Header(3), Record("0", false, 0), Record("1", true, 2, 1), Record("2", true, 1, 2)}), ""},
      {"its own parent", Join({Header(2), Record("0", false, 0), Record("1", false, 1)}), nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RValue buffer = BufferOf(c.fields);
    const int lists = ListsInUse();
    Messages();
    RValue r;
    const std::string error = ErrorOf([&] { r = CallGlobalMethod("rig_read_from_buffer", {buffer}); });
    EXPECT_EQ(Messages(), "");
    if (c.error == nullptr) {
      EXPECT_EQ(error, "");
      ASSERT_EQ(Call(r, "get_node_number").real, 2);
      EXPECT_EQ(tql::Real(Entry(Node(r, 1), kParent)), 1);
      Call(r, "destroy", {});
      continue;
    }
    EXPECT_NE(error, "");
    EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
    EXPECT_EQ(ListsInUse(), lists);
  }
}

}  // namespace

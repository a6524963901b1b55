#include <cstdio>
#include <string>

#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds_env.h"

namespace {

class ListMapBuiltins : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    DsTest_RegisterBuiltins();
  }
  static std::string Error(const char* name, std::initializer_list<RValue> args) {
    return ErrorOf([&] { CallBuiltin(name, args); });
  }
  static double Num(const char* name, std::initializer_list<RValue> args) {
    RValue r = CallBuiltin(name, args);
    EXPECT_TRUE(r.Kind() == VALUE_REAL || r.Kind() == VALUE_BOOL) << name << " gave kind " << r.Kind();
    return r.real;
  }
};

TEST_F(ListMapBuiltins, ListBuiltinsAndTheirEdges) {
  RValue list = CallBuiltin("ds_list_create");
  EXPECT_EQ(list.Kind(), VALUE_REF);
  EXPECT_EQ(static_cast<uint32_t>(list.i64 >> 32), 0x02000001u);
  CallBuiltin("ds_list_add", {list});
  EXPECT_EQ(Num("ds_list_size", {list}), 0);
  EXPECT_EQ(Num("ds_list_empty", {list}), 1);
  CallBuiltin("ds_list_add", {list, Real(1), Real(2), Real(3)});
  CallBuiltin("ds_list_insert", {list, Real(3), Real(4)});  // at the size: appends
  CallBuiltin("ds_list_insert", {list, Real(5), Real(9)});  // past it: nothing
  EXPECT_EQ(Num("ds_list_size", {list}), 4);
  EXPECT_EQ(Num("ds_list_find_index", {list, Real(4)}), 3);
  EXPECT_EQ(Num("ds_list_find_index", {list, Real(7)}), -1);

  EXPECT_EQ(CallBuiltin("ds_list_find_value", {list, Real(9)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(CallBuiltin("ds_list_is_map", {list, Real(9)}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Num("ds_list_mark_as_map", {list, Real(99)}), -1);
  EXPECT_EQ(Num("ds_list_mark_as_map", {list, Real(1)}), 2);
  RValue isMap = CallBuiltin("ds_list_is_map", {list, Real(1)});
  EXPECT_EQ(isMap.Kind(), VALUE_BOOL);
  EXPECT_EQ(isMap.real, 1);
  EXPECT_EQ(CallBuiltin("ds_list_find_value", {list, Real(1)}).kind, static_cast<uint32_t>(VALUE_REAL));
  CallBuiltin("ds_list_set", {list, Real(1), Real(2)});  // drop the mark before the list goes

  CapturedConsole console;
  CallBuiltin("ds_list_set", {list, Real(-1), Real(5)});
  EXPECT_EQ(console.Text(), "LIST 0 index is negative (-1)\n");
  EXPECT_EQ(Error("ds_list_set_post", {list, Real(-1), Real(5)}), "DS_LIST index is negative (-1)\n");
  RValue empty = CallBuiltin("ds_list_create");
  CallBuiltin("ds_list_set", {empty, Real(5), Str("v")});
  EXPECT_EQ(Num("ds_list_size", {empty}), 6);
  EXPECT_STREQ(CallBuiltin("ds_list_set_post", {empty, Real(5), Real(1)}).Text(), "v");
  EXPECT_EQ(Num("ds_list_set_pre", {empty, Real(5), Real(8)}), 8);

  EXPECT_EQ(Error("ds_list_replace", {list, Real(4), Real(0)}),
            "ds_list_replace :: Trying to access an out-of-bounds index [| 4]");
  CallBuiltin("ds_list_destroy", {list});
  EXPECT_EQ(Error("ds_list_destroy", {list}), "ds_list_destroy argument 1 invalid reference to (ds_list)");
  RValue map = CallBuiltin("ds_map_create");
  EXPECT_EQ(Error("ds_list_size", {map}),
            "ds_list_size argument 1 incorrect type (ds_map) expecting a ds_list");

  // Text form through the builtins; the third argument is legacy only when
  // given as a positive number.
  RValue text = CallBuiltin("ds_list_write", {empty});
  RValue copy = CallBuiltin("ds_list_create");
  EXPECT_EQ(CallBuiltin("ds_list_read", {copy, text}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Num("ds_list_size", {copy}), 6);
  CallBuiltin("ds_list_read", {copy, text, Real(1)});
  EXPECT_EQ(CallBuiltin("ds_list_find_value", {copy, Real(5)}).Kind(), VALUE_STRING);
}

TEST_F(ListMapBuiltins, MapBuiltinsAndTheirEdges) {
  RValue map = CallBuiltin("ds_map_create");
  EXPECT_EQ(static_cast<uint32_t>(map.i64 >> 32), 0x02000002u);
  EXPECT_EQ(Num("ds_map_add", {map, Str("k"), Real(1)}), 1);
  EXPECT_EQ(Num("ds_map_add", {map, Str("k"), Real(2)}), 0);
  EXPECT_EQ(Num("ds_map_find_value", {map, Str("k")}), 1);
  EXPECT_EQ(Num("ds_map_replace", {map, Str("r"), Real(1)}), 0);
  EXPECT_EQ(Num("ds_map_replace", {map, Str("r"), Real(2)}), 1);
  EXPECT_EQ(Num("ds_map_set_post", {map, Str("new"), Real(5)}), 5);
  EXPECT_EQ(Num("ds_map_set_post", {map, Str("new"), Real(6)}), 5);
  EXPECT_EQ(Num("ds_map_set_pre", {map, Str("new"), Real(7)}), 7);
  EXPECT_EQ(Error("ds_map_set", {map, Null(), Real(1)}), "Illegal key type for ds_map");
  EXPECT_EQ(Num("ds_map_exists", {map, Str("new")}), 1);
  CallBuiltin("ds_map_delete", {map, Str("new")});
  EXPECT_EQ(Num("ds_map_exists", {map, Str("new")}), 0);
  EXPECT_EQ(Num("ds_map_size", {map}), 2);

  RValue list = CallBuiltin("ds_list_create");
  EXPECT_EQ(Num("ds_map_add_list", {map, Str("l"), list}), 1);
  RValue plain = CallBuiltin("ds_map_find_value", {map, Str("l")});
  EXPECT_EQ(plain.kind, static_cast<uint32_t>(VALUE_REF));
  EXPECT_EQ(plain.i32, list.i32);
  EXPECT_EQ(CallBuiltin("ds_map_is_list", {map, Str("l")}).real, 1);
  EXPECT_EQ(CallBuiltin("ds_map_is_map", {map, Str("l")}).real, 0);
  EXPECT_EQ(CallBuiltin("ds_map_is_list", {map, Str("absent")}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Error("ds_map_replace_map", {map, Str("m"), map}), "Unable to use same map for replace");
  EXPECT_EQ(Error("ds_map_replace_map", {map, Str("m"), Real(50)}), "Invalid map index for value");
  EXPECT_EQ(Error("ds_map_replace_list", {map, Str("m"), Real(50)}), "Invalid list index for value");
  EXPECT_EQ(Error("ds_map_add_map", {map, Str("m"), Real(50)}),
            "ds_map_add_map argument 3 invalid reference to (ds_map)");

  // Iteration over one bucket keeps insertion order.
  RValue small = CallBuiltin("ds_map_create", {Real(1)});
  for (const char* k : {"a", "b", "c"}) CallBuiltin("ds_map_add", {small, Str(k), Real(0)});
  EXPECT_STREQ(CallBuiltin("ds_map_find_first", {small}).Text(), "a");
  EXPECT_STREQ(CallBuiltin("ds_map_find_last", {small}).Text(), "c");
  EXPECT_STREQ(CallBuiltin("ds_map_find_next", {small, Str("a")}).Text(), "b");
  EXPECT_EQ(CallBuiltin("ds_map_find_next", {small, Str("c")}).Kind(), VALUE_UNDEFINED);
  EXPECT_STREQ(CallBuiltin("ds_map_find_previous", {small, Str("b")}).Text(), "a");
  EXPECT_EQ(CallBuiltin("ds_map_find_previous", {small, Str("a")}).Kind(), VALUE_UNDEFINED);

  RValue keys = CallBuiltin("ds_map_keys_to_array", {small});
  ASSERT_EQ(keys.Kind(), VALUE_ARRAY);
  EXPECT_EQ(keys.array->length, 3);
  RValue more = NewArray(1);
  RValue appended = CallBuiltin("ds_map_values_to_array", {small, more});
  EXPECT_EQ(appended.array->length, 4);
  RValue none = CallBuiltin("ds_map_create");
  EXPECT_EQ(CallBuiltin("ds_map_keys_to_array", {none}).Kind(), VALUE_UNDEFINED);
  EXPECT_EQ(Error("ds_map_keys_to_array", {none, Real(3)}), "expected array got number\n");

  // Copying a map onto itself keeps it; the text form goes round.
  CallBuiltin("ds_map_copy", {small, small});
  EXPECT_EQ(Num("ds_map_size", {small}), 3);
  RValue text = CallBuiltin("ds_map_write", {small});
  CallBuiltin("ds_map_read", {none, text});
  EXPECT_EQ(Num("ds_map_size", {none}), 3);
  CallBuiltin("ds_map_clear", {none});
  EXPECT_EQ(Num("ds_map_empty", {none}), 1);

  // Destroying twice is quiet for maps; the list marked by the map goes
  // with it.
  CallBuiltin("ds_map_destroy", {map});
  EXPECT_EQ(Error("ds_map_destroy", {map}), "");
  EXPECT_EQ(DsTable_Lists().At(list.i32), nullptr);
}

TEST_F(ListMapBuiltins, ExistsPrecisionAndListAccessForOtherSubsystems) {
  RValue map = CallBuiltin("ds_map_create");
  RValue list = CallBuiltin("ds_list_create");
  ASSERT_EQ(map.i32, list.i32);  // both slot 0
  const struct {
    RValue id;
    int32_t type;
    bool exists;
  } cases[] = {
      {list, 2, true},     {list, 1, false},    {Real(0), 1, true},  {Real(0), 2, true},
      {Real(1), 2, false}, {Real(0), 3, false}, {Real(0), 7, false}, {Real(-1), 2, false},
  };
  for (const auto& c : cases) {
    RValue r = CallBuiltin("ds_exists", {c.id, Real(c.type)});
    EXPECT_EQ(r.Kind(), VALUE_BOOL);
    EXPECT_EQ(r.real != 0, c.exists) << c.id.real << " type " << c.type;
  }
  CallBuiltin("ds_set_precision", {Real(-0.1)});
  EXPECT_EQ(Ds_Precision(), 0.1);
  Ds_SetPrecision(1e-08);

  RValue one = Real(1);
  DsList_Get(0)->Add(&one);
  EXPECT_EQ(DsList_Get(0)->Size(), 1);
  EXPECT_EQ(ErrorOf([] { DsList_Get(5); }), "Data structure with index does not exist.");
}

// A map made with a size has exactly that many buckets, so a count that is
// not a power of two masks hashes with count - 1: two keys whose hashes end
// in binary 11 and 10 share bucket 2 of a three-bucket map and keep their
// insertion order, where four buckets would list the 10 key first.
TEST_F(ListMapBuiltins, ASizedMapIteratesItsOwnBucketCount) {
  std::string ends11, ends10;
  for (int k = 0; ends11.empty() || ends10.empty(); ++k) {
    char name[16];
    std::snprintf(name, sizeof name, "k%d", k);
    RValue key = Str(name);
    int32_t low = RValue_HashKey(&key) & 3;
    if (low == 3 && ends11.empty()) ends11 = name;
    if (low == 2 && ends10.empty()) ends10 = name;
  }
  struct Case {
    double size;
    std::string first, last;
  } cases[] = {{3, ends11, ends10}, {4, ends10, ends11}};
  for (const Case& c : cases) {
    RValue map = CallBuiltin("ds_map_create", {Real(c.size)});
    for (const std::string& k : {ends11, ends10}) CallBuiltin("ds_map_add", {map, Str(k.c_str()), Real(0)});
    EXPECT_EQ(CallBuiltin("ds_map_find_first", {map}).Text(), c.first) << c.size;
    EXPECT_EQ(CallBuiltin("ds_map_find_last", {map}).Text(), c.last) << c.size;
    RValue keys = CallBuiltin("ds_map_keys_to_array", {map});
    ASSERT_EQ(keys.Kind(), VALUE_ARRAY);
    ASSERT_EQ(keys.array->length, 2);
    EXPECT_EQ(keys.array->items[0].Text(), c.first) << c.size;
    // The text form lists the entries in the same order.
    RValue text = CallBuiltin("ds_map_write", {map});
    RValue copy = CallBuiltin("ds_map_create", {Real(1)});
    CallBuiltin("ds_map_read", {copy, text});
    EXPECT_EQ(CallBuiltin("ds_map_find_first", {copy}).Text(), c.first) << c.size;
  }
  // A huge size is capped rather than allocated.
  RValue huge = CallBuiltin("ds_map_create", {Real(2147483647.0)});
  CallBuiltin("ds_map_add", {huge, Str("a"), Real(1)});
  EXPECT_EQ(Num("ds_map_find_value", {huge, Str("a")}), 1);
}

}  // namespace

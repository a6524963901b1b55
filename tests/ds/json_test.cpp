#include "ds/formats/json.h"

#include <json-c/json.h>

#include <cmath>
#include <string>

#include "core/objects/object_base.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds_env.h"

namespace {

class JsonTest : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    DsTest_RegisterBuiltins();
  }
  static std::string Stringify(const RValue& v) { return CallBuiltin("json_stringify", {v}).Text(); }
  static RValue Parse(const char* text) { return CallBuiltin("json_parse", {Str(text)}); }
  static CDS_Map* Decode(const RValue& v) { return DsTable_Maps().At(CallBuiltin("json_decode", {v}).i32); }
  static const RValue* Member(CDS_Map* map, const char* key) {
    RValue k = Str(key);
    DsMapEntry* e = map ? map->Find(&k) : nullptr;
    return e ? &e->value : nullptr;
  }
};

TEST_F(JsonTest, WriterRows) {
  RValue nullPointer;
  nullPointer.ptr = nullptr;
  nullPointer.flags = 0;
  nullPointer.kind = VALUE_PTR;
  const struct {
    RValue value;
    const char* json;
  } cases[] = {
      {Real(std::nan("")), "\"@@nan$$\""},
      {Real(INFINITY), "\"@@infinity$$\""},
      {Real(-INFINITY), "\"@@-infinity$$\""},
      {Real(1), "1.0"},
      {Real(0.1), "0.10000000000000001"},
      {I64(int64_t{1} << 40), "1099511627776.0"},
      {I64((int64_t{1} << 53) + 1), "\"@i64@20000000000001$i64$\""},
      {I64(-1), "-1"},
      {I64(INT64_MIN), "-9.2233720368547758e+18"},
      {I32(-7), "-7"},
      {Bool(true), "true"},
      {Bool(false), "false"},
      {Str("a\"b"), "\"a\\\"b\""},
      {Undefined(), "null"},
      {nullPointer, "null"},
  };
  for (const auto& c : cases) EXPECT_EQ(Stringify(c.value), c.json) << c.json;
  RValue nanBool = Bool(true);
  nanBool.real = std::nan("");
  EXPECT_EQ(Stringify(nanBool), "true");
  RValue handle;
  RValue_ConstructRefTyped(&handle, REF_DS_MAP, 3);
  EXPECT_EQ(Stringify(handle), "3");  // an unmarked handle is its index
}

TEST_F(JsonTest, ValueReaderRows) {
  RValue nan = Parse("\"@@nan$$\"");
  EXPECT_TRUE(std::isnan(nan.real));
  EXPECT_EQ(Parse("\"@@-infinity$$\"").real, -INFINITY);
  RValue big = Parse("\"@i64@20000000000001$i64$\"");
  EXPECT_EQ(big.Kind(), VALUE_INT64);
  EXPECT_EQ(big.i64, (int64_t{1} << 53) + 1);
  EXPECT_STREQ(Parse("\"@i64@$i64$\"").Text(), "@i64@$i64$");  // too short to be one
  RValue above = Parse("2147483648");
  EXPECT_EQ(above.Kind(), VALUE_INT64);
  EXPECT_EQ(above.i64, 2147483648);
  EXPECT_EQ(Parse("-2147483647").Kind(), VALUE_REAL);
  EXPECT_EQ(Parse("true").real, 1);
  EXPECT_EQ(Parse("true").Kind(), VALUE_REAL);

  RValue s = Parse("{\"a\": [1, null, \"x\"], \"b\": {\"c\": false}}");
  ASSERT_EQ(s.Kind(), VALUE_OBJECT);
  EXPECT_STREQ(s.obj->className, "___struct___");
  RValue* a = KKObjectBase_FindVarRefByName(s.obj, "a");
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->Kind(), VALUE_ARRAY);
  EXPECT_EQ(a->array->length, 3);
  EXPECT_EQ(a->array->items[1].Kind(), VALUE_PTR);
  EXPECT_EQ(Stringify(s), "{\"a\":[1.0,null,\"x\"],\"b\":{\"c\":0.0}}");
}

TEST_F(JsonTest, ParseAndStringifyErrors) {
  EXPECT_EQ(ErrorOf([] { CallBuiltin("json_stringify"); }), "json_stringify expects a parameter");
  EXPECT_EQ(ErrorOf([] { CallBuiltin("json_parse", {Real(1)}); }), "json_parse : expects a string argument");
  std::string deep129(129, '['), deep100(100, '[');
  deep129 += std::string(129, ']');
  deep100 += std::string(100, ']');
  for (const char* bad : {"null", "{\"a\": [1, 2", "", "{'a' 1}", deep129.c_str()}) {
    EXPECT_EQ(ErrorOf([&] { Parse(bad); }), "JSON parse error") << bad;
  }
  EXPECT_EQ(Parse(deep100.c_str()).Kind(), VALUE_ARRAY);
  // No routine checks UTF-8: the bytes come through as they are.
  EXPECT_STREQ(Parse("\"\xC3\x28\xFF\"").Text(), "\xC3\x28\xFF");
}

TEST_F(JsonTest, DecodeBuildsMarkedMapsAndLists) {
  CDS_Map* m = Decode(Str("{\"k\": null, \"l\": [null, 1, {\"x\": 2}], \"n\": 3000000000, \"t\": true}"));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Member(m, "k")->Kind(), VALUE_PTR);
  EXPECT_EQ(Member(m, "n")->real, 2147483647);  // json-c's int clamp
  EXPECT_EQ(Member(m, "t")->real, 1);
  const RValue* l = Member(m, "l");
  ASSERT_TRUE(l->kind & DS_MARK_NESTED_LIST);
  CDS_List* list = DsTable_Lists().At(static_cast<int32_t>(l->real));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->GetItem(0)->Kind(), VALUE_UNDEFINED);
  ASSERT_TRUE(list->GetItem(2)->kind & DS_MARK_NESTED_MAP);
  int32_t inner = static_cast<int32_t>(list->GetItem(2)->real);
  EXPECT_NE(DsTable_Maps().At(inner), nullptr);

  // Unparsable text and non-objects land under "default".
  CDS_Map* literal = Decode(Str("null"));
  EXPECT_STREQ(Member(literal, "default")->Text(), "null");
  CDS_Map* broken = Decode(Str("{oops"));
  EXPECT_STREQ(Member(broken, "default")->Text(), "{oops");
  RValue decoded = CallBuiltin("json_decode", {Str("[1,2]")});
  EXPECT_EQ(CallBuiltin("ds_map_is_list", {decoded, Str("default")}).real, 1);
  CDS_Map* number = Decode(Real(5));
  EXPECT_EQ(Member(number, "default")->real, 5);

  // Destroying the top map takes the nested ones with it.
  DsMap_Destroy(CallBuiltin("json_decode", {Str("{\"a\": {\"b\": [1]}}")}).i32);
  int32_t maps = DsMap_CountInUse(nullptr, nullptr), lists = DsList_CountInUse(nullptr, nullptr);
  RValue again = CallBuiltin("json_decode", {Str("{\"a\": {\"b\": [1]}}")});
  DsMap_Destroy(again.i32);
  EXPECT_EQ(DsMap_CountInUse(nullptr, nullptr), maps);
  EXPECT_EQ(DsList_CountInUse(nullptr, nullptr), lists);
}

TEST_F(JsonTest, EncodeWritesMarksInPlaceAndGuardsCycles) {
  RValue map = CallBuiltin("ds_map_create");
  CallBuiltin("ds_map_add", {map, Real(3), Str("three")});
  EXPECT_STREQ(CallBuiltin("json_encode", {map}).Text(), "{\"3\":\"three\"}");
  RValue list = CallBuiltin("ds_list_create");
  CallBuiltin("ds_list_add", {list, Real(1)});
  CallBuiltin("ds_map_add_list", {map, Str("l"), list});
  CallBuiltin("ds_map_add_map", {map, Str("self"), map});
  // Members follow the map's iteration order (by the keys' hashes).
  RValue plain = CallBuiltin("json_encode", {map});
  EXPECT_STREQ(plain.Text(),
               "{\"l\":[1.0],\"3\":\"three\",\"self\":{\"l\":[1.0],\"3\":\"three\",\"self\":null}}");
  json_object* reparsed = json_tokener_parse(plain.Text());
  EXPECT_STREQ(CallBuiltin("json_encode", {map, Bool(true)}).Text(),
               json_object_to_json_string_ext(reparsed, JSON_C_TO_STRING_PRETTY));
  json_object_put(reparsed);
  EXPECT_STREQ(CallBuiltin("json_encode", {Real(77)}).Text(), "");
  // Drop the self mark before the map goes.
  CallBuiltin("ds_map_delete", {map, Str("self")});

  CDS_Map empty;
  json_object* o = empty.ToJSONObject();
  EXPECT_STREQ(json_object_to_json_string(o), "{ }");
  json_object_put(o);

  // An array that holds itself is written once and then null.
  RValue array = NewArray(1);
  RValue_CopyAssign(&array.array->items[0], &array);
  EXPECT_EQ(Stringify(array), "[null]");
  RValue_AssignReal(&array.array->items[0], 0);
}

TEST_F(JsonTest, StructMembersPrototypeWinsAndEntryPoints) {
  KKObjectBase* proto = NewStruct();
  KKObjectBase* own = NewStruct();
  RValue one = Real(1), two = Real(2);
  KKObjectBase_AddValue(own, "v", &one, RVALUE_FLAG_ALL_ATTRIBUTES);
  KKObjectBase_AddValue(proto, "v", &two, RVALUE_FLAG_ALL_ATTRIBUTES);
  own->prototype = proto;
  RValue s;
  RValue_SetObject(&s, own);
  EXPECT_EQ(Stringify(s), "{\"v\":2.0}");

  RValue out = Real(5);
  EXPECT_TRUE(RValue_FromJSONText(&out, nullptr));
  EXPECT_EQ(out.Kind(), VALUE_UNDEFINED);
  EXPECT_FALSE(RValue_FromJSONText(&out, "[1,"));
  EXPECT_TRUE(RValue_FromJSONText(&out, "[1]"));
  EXPECT_EQ(out.Kind(), VALUE_ARRAY);

  EXPECT_EQ(DsMap_FromJSONText("[1]", -1), -1);
  int32_t m = DsMap_FromJSONText("{\"a\": 1}", -1);
  ASSERT_GE(m, 0);
  EXPECT_EQ(DsMap_FromJSONText("{\"a\": 2, \"b\": 3}", m), -1);
  EXPECT_EQ(Member(DsMap_Get(m), "a")->real, 1);  // present keys keep their values
  EXPECT_EQ(Member(DsMap_Get(m), "b")->real, 3);
}

}  // namespace

// The stack, queue and priority builtins, and the extension callbacks over
// maps and lists.
#include <string>

#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_script_access.h"
#include "ds_env.h"

namespace {

class SequenceBuiltins : public DsTest {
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
    EXPECT_EQ(r.Kind(), VALUE_REAL) << name;
    return r.real;
  }
  static bool Undefined(const char* name, const RValue& ds) {
    return CallBuiltin(name, {ds}).Kind() == VALUE_UNDEFINED;
  }
};

// What the three families share, by name prefix and handle tag.
TEST_F(SequenceBuiltins, SharedShape) {
  struct Family {
    const char* prefix;
    uint32_t tag;
    const char* add;
  };
  for (const Family& f : {Family{"ds_stack_", 0x02000010u, "ds_stack_push"},
                          Family{"ds_queue_", 0x02000008u, "ds_queue_enqueue"},
                          Family{"ds_priority_", 0x02000020u, "ds_priority_add"}}) {
    auto name = [&](const char* what) { return std::string(f.prefix) + what; };
    SCOPED_TRACE(f.prefix);
    RValue a = CallBuiltin(name("create").c_str());
    EXPECT_EQ(static_cast<uint32_t>(a.i64 >> 32), f.tag);
    EXPECT_EQ(Num(name("empty").c_str(), {a}), 1);
    CallBuiltin(f.add, {a, Real(1), Real(2)});
    EXPECT_EQ(Num(name("size").c_str(), {a}), std::string(f.prefix) == "ds_priority_" ? 1 : 2);
    RValue b = CallBuiltin(name("create").c_str());
    CallBuiltin(name("copy").c_str(), {b, a});
    EXPECT_EQ(Num(name("size").c_str(), {b}), Num(name("size").c_str(), {a}));
    RValue text = CallBuiltin(name("write").c_str(), {a});
    CallBuiltin(name("clear").c_str(), {a});
    EXPECT_EQ(Num(name("empty").c_str(), {a}), 1);
    EXPECT_EQ(CallBuiltin(name("read").c_str(), {a, text}).Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(Num(name("size").c_str(), {a}), Num(name("size").c_str(), {b}));
    CallBuiltin(name("destroy").c_str(), {a});
    EXPECT_EQ(Error(name("destroy").c_str(), {a}),
              name("destroy") + " argument 1 invalid reference to (ds_" +
                  std::string(f.prefix).substr(3, std::string(f.prefix).size() - 4) + ")");
  }
}

TEST_F(SequenceBuiltins, StackOrderAndEmptyReads) {
  RValue s = CallBuiltin("ds_stack_create");
  EXPECT_TRUE(Undefined("ds_stack_pop", s));
  EXPECT_TRUE(Undefined("ds_stack_top", s));
  CallBuiltin("ds_stack_push", {s});
  EXPECT_EQ(Num("ds_stack_size", {s}), 0);
  CallBuiltin("ds_stack_push", {s, Real(1), Str("two"), Real(3)});
  EXPECT_EQ(Num("ds_stack_top", {s}), 3);
  EXPECT_EQ(Num("ds_stack_pop", {s}), 3);
  EXPECT_STREQ(CallBuiltin("ds_stack_pop", {s}).Text(), "two");
  EXPECT_EQ(Num("ds_stack_size", {s}), 1);
}

TEST_F(SequenceBuiltins, QueueOrderAndEmptyReads) {
  RValue q = CallBuiltin("ds_queue_create");
  for (const char* name : {"ds_queue_dequeue", "ds_queue_head", "ds_queue_tail"})
    EXPECT_TRUE(Undefined(name, q)) << name;
  CallBuiltin("ds_queue_enqueue", {q, Str("a"), Str("b")});
  EXPECT_STREQ(CallBuiltin("ds_queue_head", {q}).Text(), "a");
  EXPECT_STREQ(CallBuiltin("ds_queue_tail", {q}).Text(), "b");
  EXPECT_STREQ(CallBuiltin("ds_queue_dequeue", {q}).Text(), "a");
  EXPECT_EQ(Num("ds_queue_size", {q}), 1);
  EXPECT_STREQ(CallBuiltin("ds_queue_head", {q}).Text(), "b");
  // Enough dequeues to make the queue compact its values.
  for (int i = 0; i < 40; ++i) CallBuiltin("ds_queue_enqueue", {q, Real(i)});
  CallBuiltin("ds_queue_dequeue", {q});
  for (int i = 0; i < 39; ++i) EXPECT_EQ(Num("ds_queue_dequeue", {q}), i);
  EXPECT_EQ(Num("ds_queue_head", {q}), 39);
}

TEST_F(SequenceBuiltins, PriorityOrderTiesAndEmptyResults) {
  RValue p = CallBuiltin("ds_priority_create");
  EXPECT_EQ(Num("ds_priority_delete_max", {p}), 0);
  EXPECT_EQ(Num("ds_priority_delete_min", {p}), 0);
  for (const char* name : {"ds_priority_find_max", "ds_priority_find_min"})
    EXPECT_TRUE(Undefined(name, p)) << name;
  EXPECT_EQ(CallBuiltin("ds_priority_find_priority", {p, Str("x")}).Kind(), VALUE_UNDEFINED);
  CallBuiltin("ds_priority_add", {p, Str("x"), Real(5)});
  CallBuiltin("ds_priority_add", {p, Str("y"), Real(5)});
  CallBuiltin("ds_priority_add", {p, Str("z"), Real(1)});
  EXPECT_STREQ(CallBuiltin("ds_priority_find_max", {p}).Text(), "x");
  EXPECT_STREQ(CallBuiltin("ds_priority_find_min", {p}).Text(), "z");
  CallBuiltin("ds_priority_change_priority", {p, Str("nobody"), Real(9)});
  CallBuiltin("ds_priority_change_priority", {p, Str("y"), Real(9)});
  EXPECT_EQ(Num("ds_priority_find_priority", {p, Str("y")}), 9);
  EXPECT_STREQ(CallBuiltin("ds_priority_delete_max", {p}).Text(), "y");
  EXPECT_STREQ(CallBuiltin("ds_priority_delete_min", {p}).Text(), "z");
  CallBuiltin("ds_priority_delete_value", {p, Str("x")});
  EXPECT_EQ(Num("ds_priority_empty", {p}), 1);
}

// 0.7 reads legacy text for a priority queue only (through Arg_GetBool);
// a stack needs an int32 above 0. The legacy reader takes every record as a
// string, so a number read back shows which reader ran.
TEST_F(SequenceBuiltins, ReadLegacyFlag) {
  RValue s = CallBuiltin("ds_stack_create");
  CallBuiltin("ds_stack_push", {s, Real(1), Real(2)});
  RValue text = CallBuiltin("ds_stack_write", {s});
  RValue t = CallBuiltin("ds_stack_create");
  CallBuiltin("ds_stack_read", {t, text, Real(0.7)});
  EXPECT_EQ(Num("ds_stack_top", {t}), 2);

  RValue p = CallBuiltin("ds_priority_create");
  CallBuiltin("ds_priority_add", {p, Real(1), Real(2)});
  RValue ptext = CallBuiltin("ds_priority_write", {p});
  RValue q = CallBuiltin("ds_priority_create");
  CallBuiltin("ds_priority_read", {q, ptext, Real(0.7)});
  EXPECT_NE(CallBuiltin("ds_priority_find_max", {q}).Kind(), VALUE_REAL);
  CallBuiltin("ds_priority_read", {q, ptext, Real(0.2)});
  EXPECT_EQ(Num("ds_priority_find_max", {q}), 1);
}

TEST_F(SequenceBuiltins, ExtensionCallbacks) {
  int32_t map = DsMap_Create();
  EXPECT_TRUE(DsMap_AddRealLocked(map, "r", 1.5));
  EXPECT_FALSE(DsMap_AddRealLocked(map, "r", 2.5));
  EXPECT_TRUE(DsMap_AddStringLocked(map, "s", "text"));
  EXPECT_TRUE(DsMap_AddInt64Locked(map, "i", int64_t{1} << 40));
  // A missing map gives false instead of a crash.
  for (int32_t missing : {-1, map + 1, 1 << 30}) {
    EXPECT_FALSE(DsMap_AddRealLocked(missing, "r", 1));
    EXPECT_FALSE(DsMap_AddStringLocked(missing, "s", "t"));
    EXPECT_FALSE(DsMap_AddInt64Locked(missing, "i", 1));
  }
  RValue handle = Ref(0x02000002u, map);
  EXPECT_EQ(Num("ds_map_find_value", {handle, Str("r")}), 1.5);
  RValue big = CallBuiltin("ds_map_find_value", {handle, Str("i")});
  EXPECT_EQ(big.Kind(), VALUE_INT64);
  EXPECT_EQ(big.i64, int64_t{1} << 40);

  int32_t a = DsList_Create(), b = DsList_Create();
  EXPECT_NE(a, b);
  DsList_AddMap(a, map);
  DsList_AddMap(a, 7);  // no map 7: appended with its mark all the same
  DsList_AddInt64(a, 5);
  RValue list = Ref(0x02000001u, a);
  EXPECT_EQ(Num("ds_list_size", {list}), 3);
  EXPECT_EQ(CallBuiltin("ds_list_is_map", {list, Real(1)}).real, 1);
  EXPECT_EQ(CallBuiltin("ds_list_find_value", {list, Real(2)}).Kind(), VALUE_INT64);
  DsMap_AddList(map, "l", b);
  EXPECT_EQ(CallBuiltin("ds_map_is_list", {handle, Str("l")}).real, 1);
  EXPECT_NE(ErrorOf([&] { DsList_AddMap(99, map); }), "");
  EXPECT_NE(ErrorOf([&] { DsMap_AddList(map, "x", 99); }), "");

  DsMap_ClearLocked(map);  // takes list b with it
  EXPECT_EQ(DsTable_Lists().At(b), nullptr);
  DsList_ClearLocked(a);  // destroys the marked map; skips the missing 7
  EXPECT_EQ(DsTable_Maps().At(map), nullptr);
  EXPECT_EQ(Num("ds_list_size", {list}), 0);
}

}  // namespace

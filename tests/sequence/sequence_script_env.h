#pragma once
// Sequence objects as scripts reach them: the sequence_ builtins
// registered, members read and written through the game code's own face
// (a name resolved to its variable id as the loader resolves the records of
// compiled code; element reads and writes with an index), arrays built from
// values, the debug console captured.
#include <string>
#include <vector>

#include "core/code/variable_names.h"
#include "core/code/variables.h"
#include "core/objects/array.h"
#include "game/common/script_instance.h"
#include "sequence/sequence.h"
#include "sequence/sequence_builtins.h"
#include "sequence_layer_env.h"
#include "tests/support/console_capture.h"

class SequenceScriptTest : public SequenceLayerTest {
 protected:
  void SetUp() override {
    SequenceLayerTest::SetUp();
    static const bool registered = (Sequence_RegisterBuiltins(), true);
    (void)registered;
  }

  static RValue Struct(KKObjectBase* o) {
    RValue v;
    RValue_SetObject(&v, o);
    return v;
  }
  static RValue Num(double d) { return RValue(d); }
  static double Real(const RValue& v) { return RValue_AsReal(&v); }

  static CompiledCodeRef Member(const char* name) { return {name, Code_Variable_FindAllocSlot(name)}; }
  // target.name, or target.name[index].
  static RValue Read(const RValue& target, const char* name, int32_t index = kNoArrayIndex) {
    return tql::GetOn(target, Member(name), index);
  }
  static RValue Read(KKObjectBase* o, const char* name, int32_t index = kNoArrayIndex) {
    return Read(Struct(o), name, index);
  }
  static double ReadReal(KKObjectBase* o, const char* name, int32_t index = kNoArrayIndex) {
    return Real(Read(o, name, index));
  }
  // target.name = value, or target.name[index] = value.
  static void Write(const RValue& target, const char* name, const RValue& value,
                    int32_t index = kNoArrayIndex) {
    tql::SetOn(target, Member(name), value, index);
  }
  static void Write(KKObjectBase* o, const char* name, const RValue& value, int32_t index = kNoArrayIndex) {
    Write(Struct(o), name, value, index);
  }

  static RValue Array(const std::vector<RValue>& values) {
    RValue v;
    RValueArray* a = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
      RValue_Assign(&a->items[i], &values[i]);
      if (KKObjectBase* o = RValue_GetObject(&values[i])) GC_WriteBarrier(a->thing, o);
    }
    return v;
  }
  static RValue Objects(const std::vector<KKObjectBase*>& objects) {
    std::vector<RValue> values;
    for (KKObjectBase* o : objects) values.push_back(Struct(o));
    return Array(values);
  }
  static std::vector<double> Numbers(const RValue& array) {
    std::vector<double> out;
    if (array.Kind() != VALUE_ARRAY || !array.array) return out;
    for (int32_t i = 0; i < array.array->length; ++i) out.push_back(RValue_AsReal(&array.array->items[i]));
    return out;
  }
  static std::vector<KKObjectBase*> ObjectsOf(const RValue& array) {
    std::vector<KKObjectBase*> out;
    if (array.Kind() != VALUE_ARRAY || !array.array) return out;
    for (int32_t i = 0; i < array.array->length; ++i) out.push_back(RValue_GetObject(&array.array->items[i]));
    return out;
  }
  static KKObjectBase* ObjectOf(const RValue& v) { return RValue_GetObject(&v); }
};

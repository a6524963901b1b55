#pragma once
// A toy object model for the value and call tests: arrays, structs and
// method objects just rich enough to drive the hooks the core calls. The
// pointers are cast to the core's opaque types.
#include <deque>
#include <string>
#include <vector>

#include "core/code/script_hooks.h"
#include "core/code/script_interface.h"
#include "core/values/value.h"
#include "core/values/value_hooks.h"

struct ToyArray {
  std::vector<RValue> items;
};

struct ToyObject {
  int kind = 0;          // object kind; 3 = method
  std::string toString;  // what its "toString" returns; empty: not callable
  RValue member;         // printed inside toString when set
  TQL_CompiledFunction entry = nullptr;
  KKObjectBase* boundSelf = nullptr;
};

// Owns every toy made during a test and installs the hooks while alive.
class ToyWorld {
 public:
  ToyWorld();
  ~ToyWorld();

  RValue NewArray(std::vector<RValue> items);
  ToyArray* ArrayOf(const RValue& v) { return reinterpret_cast<ToyArray*>(v.array); }
  KKObjectBase* NewObject(int kind, std::string toString = "");
  ToyObject* ObjectOf(KKObjectBase* o) { return reinterpret_cast<ToyObject*>(o); }
  static RValue ObjectValue(KKObjectBase* o);

  std::deque<ToyArray> arrays;
  std::deque<ToyObject> objects;

 private:
  ValueObjectHooks savedValueHooks_;
  ScriptObjectHooks savedScriptHooks_;
};

#pragma once
// What the game-script benchmarks share: scripts called as compiled code
// calls them, script arrays of reals, structs made with new and kept from
// the collector, and the memory manager's bytes in use.
#include <cstdint>
#include <vector>

#include "core/memory/memory_manager.h"
#include "game/game_runtime_env.h"

namespace benchgame {

inline RValue Call(TQL_CompiledFunction script, CInstance* self, std::vector<RValue> values) {
  std::vector<RValue*> pointers;
  for (RValue& v : values) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  script(self, self, result, static_cast<int>(pointers.size()), pointers.data());
  return result;
}

inline RValue Reals(const std::vector<double>& values) {
  RValue v;
  RValueArray* r = RValue_NewArray(&v, static_cast<int32_t>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) r->items[i].real = values[i];
  return v;
}

inline RValue NewStruct(const char* constructorName, std::vector<RValue> args) {
  RValue c = *KKObjectBase_FindVarRefByName(Object_GlobalObject(), constructorName);
  args.insert(args.begin(), c);
  std::vector<RValue*> pointers;
  for (RValue& v : args) pointers.push_back(&v);
  RValue out;
  RValue_ConstructUndefined(&out);
  Builtin_Call(nullptr, nullptr, out, static_cast<int>(pointers.size()),
               Code_Function_FindBuiltin("@@NewTQLObject@@"), pointers.data());
  ObjectContainer_Add(out.obj);
  return out;
}

inline int64_t BytesInUse() {
  int64_t used, freeBytes, peak;
  MemoryManager_GetStats(&used, &freeBytes, &peak);
  return used;
}

}  // namespace benchgame

#pragma once
// The runtime of the game-script fuzz targets: a game whose data has loaded
// and whose global scripts have run, and scripts called as compiled code
// calls them, a script error caught and cleared so the next input starts
// clean.
#include <initializer_list>
#include <vector>

#include "core/errors/error.h"
#include "core/errors/exceptions.h"
#include "game/game_runtime_env.h"

namespace fuzzgame {

inline bool Init() {
  Misc_RegisterBuiltins();  // the clip reads the game speed
  if (!GameRuntime_Start()) __builtin_trap();
  return true;
}

inline CInstance* Global() {
  return AsInstance(Object_GlobalObject());
}

inline RValue Run(TQL_CompiledFunction script, CInstance* self, std::initializer_list<RValue> values) {
  std::vector<RValue> copies(values);
  std::vector<RValue*> pointers;
  for (RValue& v : copies) pointers.push_back(&v);
  RValue result;
  RValue_ConstructUndefined(&result);
  try {
    script(self, self, result, static_cast<int>(pointers.size()), pointers.data());
  } catch (const KKTQLException&) {
    RValue_AssignUndefined(&result);
    ErrorState& e = Error_State();
    e.occurred = e.shown = e.endingByError = false;
  }
  return result;
}

// A script called on the global object.
inline RValue Run(TQL_CompiledFunction script, std::initializer_list<RValue> values) {
  return Run(script, Global(), values);
}

}  // namespace fuzzgame

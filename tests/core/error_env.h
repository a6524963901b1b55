#pragma once
// Puts the error reporter in the state of a running game (game data loaded,
// no dialogs) for one test, and restores it afterwards.
#include <string>

#include "core/errors/error.h"
#include "core/errors/error_context.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/object_base.h"

class ErrorEnv {
 public:
  ErrorEnv() {
    Error_Context().gameDataLoaded = true;
    Error_Context().headless = true;
  }
  ~ErrorEnv() {
    Error_Context() = ErrorContext{};
    ErrorState& s = Error_State();
    s.suppressed = s.occurred = s.shown = s.endingByError = false;
    s.lastText = RValue();
    Runtime_Free(s.dialogText);
    s.dialogText = nullptr;
  }
  ErrorEnv(const ErrorEnv&) = delete;
  ErrorEnv& operator=(const ErrorEnv&) = delete;
};

// A member of a thrown exception struct, null when missing.
inline const RValue* ThrownMember(const KKTQLException& e, const char* name) {
  KKObjectBase* object = RValue_GetObject(&e.value);
  return object ? KKObjectBase_FindVarRefByName(object, name) : nullptr;
}

// The long message of a thrown error.
inline std::string ThrownText(const KKTQLException& e) {
  const RValue* text = ThrownMember(e, "longMessage");
  return text ? text->Text() : "";
}

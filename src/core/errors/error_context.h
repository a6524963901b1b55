#pragma once
// What the error reporter reads of the running game besides what it asks of
// the instance model (the current event, room and object names), the
// interpreter (the byte-code frame), the host and the debugger. The owners of
// each piece (shaders, time lines, the loader, the start-up's options) set
// it; the reporter never writes it.
#include <cstdint>

#include "core/values/value.h"

// Event types with their own error context.
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;
constexpr int32_t EVENT_TYPE_SHADER_COMPILE = -1;
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// The byte-code frame being interpreted when the error happened, as the
// interpreter builds it (VM_ErrorFrame).
struct ErrorByteCodeFrame {
  bool hasDebugInfo = false;
  int32_t line = 0;                  // from the debug data; -1 before its first record
  const char* codeName = nullptr;    // name of the frame's code object
  const char* debugName = nullptr;   // the line's "#line" file, else the code's name
  const char* sourceText = nullptr;  // source text of the line
  KKObjectBase* self = nullptr;
  KKObjectBase* other = nullptr;
};

struct ErrorContext {
  // The current event (event_type, event_number, event_object, event_action).
  int32_t eventType = 0;
  int32_t eventNumber = 0;
  int32_t eventObject = -1;
  int32_t eventAction = 0;
  int32_t roomIndex = -1;
  // The shader whose compilation failed (event type -1).
  const char* shaderName = nullptr;
  bool fragmentShader = false;

  // Run options: "-headless", "-noerrors", the game option to abort on all
  // errors, and the debug command "BreakOnError".
  bool headless = false;
  bool noErrors = false;
  bool abortOnAllErrors = false;
  bool breakOnError = false;

  // True once the variable name table exists (game data loaded): only then
  // can an error become a script exception.
  bool gameDataLoaded = false;
  // The name of the time line whose moment runs, while it runs (the event
  // object of an error's time-line text is its index).
  const char* timelineName = nullptr;
};

ErrorContext& Error_Context();

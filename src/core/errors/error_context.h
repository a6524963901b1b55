#pragma once
// What the error reporter reads of the running game. The subsystems that own
// each piece (event dispatch, rooms, objects, time lines, shaders, the
// interpreter, input, the debugger and the shell) fill it in; the reporter
// never writes it. Null operations read as "nothing there".
#include <cstdint>

#include "core/values/value.h"

// Event types with their own error context.
constexpr int32_t EVENT_TYPE_ROOM_CREATION = -2;
constexpr int32_t EVENT_TYPE_SHADER_COMPILE = -1;
constexpr int32_t EVENT_TYPE_TIMELINE = 100000;

// The byte-code frame being interpreted when the error happened.
struct ErrorByteCodeFrame {
  bool hasDebugInfo = false;
  int32_t line = 0;
  const char* codeName = nullptr;    // name of the frame's code object
  const char* debugName = nullptr;   // name looked up in the debug information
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

  // The event that runs and the current room, as the instance model and the
  // shell keep them: they fill the five fields above for an error's text
  // (a shader's compile report keeps its own event type).
  void (*currentEvent)(ErrorContext* ctx) = nullptr;
  const char* (*roomName)(int32_t room) = nullptr;
  const char* (*objectName)(int32_t object) = nullptr;
  const char* (*timelineName)(int32_t timeline) = nullptr;
  // The interpreted frame, or null when compiled code (or nothing) runs.
  const ErrorByteCodeFrame* (*byteCodeFrame)() = nullptr;
  // True once the variable name table exists (game data loaded): only then
  // can an error become a script exception.
  bool (*gameDataLoaded)() = nullptr;
  // Input: clears the keyboard and mouse state after an error dialog.
  void (*clearInput)() = nullptr;
  // The debugger: whether connected, and halting with the error text.
  bool (*debuggerConnected)() = nullptr;
  void (*debuggerHalt)(const char* errorText) = nullptr;
  // The shell: pending room -400 (end by error) and the quit message.
  void (*endGameByError)() = nullptr;
  // Processes pending window messages (before the dialog opens).
  void (*processMessages)() = nullptr;
  // Whether the calling thread is the main thread (the thread layer's mark).
  bool (*isMainThread)() = nullptr;
  // When set, builds the thrown value in place of the "KKTQLException"
  // struct (tests record raised messages through it).
  void (*createExceptionStruct)(RValue* out, KKObjectBase* self, KKObjectBase* other, const char* message,
                                const char* longMessage, const char* script, int line, char** stackTexts,
                                int stackCount) = nullptr;
};

ErrorContext& Error_Context();

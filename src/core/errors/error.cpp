// Raising runtime errors: the report entry, the error message with its event
// context and script call stack, and the exception that carries it.
#include "core/errors/error.h"

#include <cstdarg>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/code/event_names.h"
#include "core/code/instance_model.h"
#include "core/code/script_interface.h"
#include "core/errors/console.h"
#include "core/errors/error_context.h"
#include "core/memory/thread.h"
#include "core/objects/object_base.h"
#include "core/vm/exec/vm_exec.h"

namespace {

constexpr size_t kReportBytes = 1024;
constexpr size_t kContextChars = 32767;

// The main-thread mark is set by start-up; before it is set, the thread that
// constructed the globals (the process's first thread) counts as the main
// thread.
const std::thread::id g_constructingThread = std::this_thread::get_id();

bool OnMainThread() {
  return Thread_IsMainThread() || std::this_thread::get_id() == g_constructingThread;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

const char* OrUndefined(const char* text) {
  return text ? text : "<undefined>";
}

const char* RoomName(int32_t room) {
  auto name = Instance_ModelHooks().roomName;
  return OrUndefined(name ? name(room) : nullptr);
}

// The number at the end of a "tql_Object_..._<n>" code name.
int32_t TrailingNumber(const char* name, int32_t fallback) {
  const char* end = name + std::char_traits<char>::length(name);
  const char* digits = end;
  while (digits > name && digits[-1] >= '0' && digits[-1] <= '9') --digits;
  if (digits == end) return fallback;
  return static_cast<int32_t>(std::strtol(digits, nullptr, 10));
}

std::string ContextText(const ErrorContext& ctx, int32_t action, const char* message) {
  std::string text;
  switch (ctx.eventType) {
    case EVENT_TYPE_ROOM_CREATION:
      text = Format("%sFATAL ERROR in Room Creation Code for room %s\n\n\n%s\n", "", RoomName(ctx.roomIndex),
                    message);
      break;
    case EVENT_TYPE_SHADER_COMPILE:
      text = ctx.fragmentShader ? "FATAL ERROR in Fragment Shader compilation\n\nShaderName: "
                                : "FATAL ERROR in Vertex Shader compilation\n\nShaderName: ";
      text += Format("%s\n\n\n%s\n", ctx.shaderName ? ctx.shaderName : "", message);
      break;
    case EVENT_TYPE_TIMELINE:
      text = Format("%sERROR in\naction number %d\nat time step%d\nof time line %s:\n\n\n%s", "", action,
                    ctx.eventNumber, OrUndefined(ctx.timelineName), message);
      break;
    default:
      text = Format("%sERROR in\naction number %d\nof %s\nfor object %s:\n\n\n%s", "", action,
                    Event_GetDescription(ctx.eventType, ctx.eventNumber),
                    OrUndefined(Instance_ObjectName(ctx.eventObject)), message);
      break;
  }
  if (text.size() > kContextChars) text.resize(kContextChars);
  return text;
}

// One text per compiled frame, innermost first.
std::vector<std::string> StackTexts() {
  std::vector<std::string> texts;
  for (const StackTraceFrame* f = g_StackTraceHead; f; f = f->prev) {
    const char* name = f->name ? f->name : "";
    texts.push_back(f->line >= 0 ? Format("%s (line %d)", name, f->line) : std::string(name));
  }
  return texts;
}

[[noreturn]] void Raise(const ErrorByteCodeFrame* frame, const char* message, const char* longMessage,
                        const char* scriptName, std::vector<std::string>& stack) {
  KKObjectBase* self = frame ? frame->self : nullptr;
  KKObjectBase* other = frame ? frame->other : nullptr;
  if (!frame) self = other = Object_GlobalObject();
  const char* script = scriptName ? scriptName : (frame && frame->codeName ? frame->codeName : "unknown");
  int line = frame ? frame->line : 0;
  std::vector<char*> texts;
  for (std::string& s : stack) texts.push_back(s.data());
  KKTQLException exception;
  Error_CreateExceptionStruct(&exception.value, self, other, message, longMessage, script, line, texts.data(),
                              static_cast<int>(texts.size()));
  throw exception;
}

}  // namespace

ErrorState& Error_State() {
  static ErrorState state;
  return state;
}

ErrorContext& Error_Context() {
  static ErrorContext context;
  return context;
}

// Off the main thread nothing would catch a script exception, and the error
// state belongs to the main thread: the error is only logged there.
void Error_Report(const char* format, ...) {
  ErrorState& state = Error_State();
  bool mainThread = OnMainThread();
  if (mainThread && state.suppressed) {
    state.occurred = true;
    return;
  }
  char text[kReportBytes];
  va_list args;
  va_start(args, format);
  if (format)
    std::vsnprintf(text, sizeof text, format, args);
  else
    text[0] = '\0';
  va_end(args);
  if (!mainThread) {
    OutputConsole->Output("ERROR!!! :: %s\n", text);
    return;
  }
  if (!state.suppressed) Error_RaiseException(text, true, false);
}

void Error_ReportText(const char* text) {
  Error_Report("%s", text ? text : "");
}

void Error_RaiseException(const char* text, bool abort, bool noThrow) {
  if (!text) text = "";
  ErrorContext ctx = Error_Context();
  auto currentEvent = Instance_ModelHooks().currentEvent;
  if (currentEvent && ctx.eventType != EVENT_TYPE_SHADER_COMPILE) currentEvent(&ctx);
  const ErrorByteCodeFrame* frame = VM_ErrorFrame();
  int32_t action = ctx.eventAction + 1;
  const char* frameName = nullptr;
  if (frame && frame->hasDebugInfo && frame->debugName) {
    frameName = frame->debugName;
    if (std::string_view(frameName).starts_with("tql_Object_")) action = TrailingNumber(frameName, action);
  }
  const char* scriptName = g_StackTraceHead ? g_StackTraceHead->name : nullptr;
  std::vector<std::string> stack = StackTexts();

  TErrStreamConsole longMessage;
  longMessage.Append("%s\n", ContextText(ctx, action, text).c_str());
  if (frame && frame->hasDebugInfo) {
    const char* name = scriptName ? scriptName : (frame->codeName ? frame->codeName : "");
    longMessage.Append(" at %s (line %d) - %s\n", name, frame->line,
                       frame->sourceText ? frame->sourceText : "");
  } else if (frame) {
    longMessage.Append("at %s\n", frame->codeName ? frame->codeName : "");
  }
  if (!noThrow && ctx.gameDataLoaded) Raise(frame, text, longMessage.Text(), scriptName, stack);
  Error_Show(longMessage.Text(), abort);
}

// The byte-code frame an error is raised in, as the error reporter names it
// ("at <code name>", or the script's line and its text).
#include <string>

#include "core/errors/error_context.h"
#include "core/values/counted_string.h"
#include "core/vm/exec/vm_exec.h"
#include "core/vm/frames/vm_debug_info.h"

// The innermost running context stopped at ctx->currentPc: every handler
// that can raise an error runs with it at its own word, and the loops'
// in-place records leave anything that can fail to the handlers.
const ErrorByteCodeFrame* VM_ErrorFrame() {
  static ErrorByteCodeFrame frame;
  static std::string file;  // the line's "#line" file, kept until the next error
  const VMExecContext* ctx = VM_GetState().innermost;
  if (!ctx || !ctx->code) return nullptr;
  const VMCode* code = ctx->code;
  frame = ErrorByteCodeFrame{};
  frame.codeName = code->name;
  frame.self = ctx->self;
  frame.other = ctx->other;
  if (!code->debugInfo || !code->sourceText) return &frame;
  frame.hasDebugInfo = true;
  const CodeDebugEntry* entry = Code_FindDebugEntry(code->debugInfo, ctx->currentPc);
  char* named = nullptr;
  frame.line = Code_GetSourceLine(entry, code->sourceText, &named);
  file = named ? named : "";
  String_Free(named);
  frame.debugName = named ? file.c_str() : code->name;
  frame.sourceText = Code_GetSourceLineText(entry, code->sourceText);
  return &frame;
}

// Any bytes as a text opened with file_text_open_from_string: the first
// byte gives the number of read steps, the next ones pick each step (read a
// string, a line or a number, ask for the end of the text or of the line),
// the rest is the text. Then the text is read to its end line by line.
#include <cstdint>
#include <string>

#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "io/files/io_builtins.h"

namespace {

RValue Run(const char* name, RValue* args, int argc) {
  RValue result(RValue::EmptyKind{VALUE_UNDEFINED});
  g_BuiltinFunctions[Code_Function_FindBuiltin(name)].function(result, nullptr, nullptr, argc, args);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (IO_RegisterFileBuiltins(), true);
  (void)registered;
  static DummyConsole quiet;
  DebugConsole = &quiet;
  if (size == 0 || size > (1u << 20)) return 0;
  const size_t steps = data[0] % 32;
  if (size < 1 + steps) return 0;
  RValue text(std::string(reinterpret_cast<const char*>(data + 1 + steps), size - 1 - steps).c_str());
  RValue slot = Run("file_text_open_from_string", &text, 1);
  if (slot.Kind() != VALUE_REAL || slot.real < 1) __builtin_trap();
  static const char* const kReaders[] = {"file_text_read_string", "file_text_readln", "file_text_read_real",
                                         "file_text_eof", "file_text_eoln"};
  for (size_t i = 0; i < steps; ++i) Run(kReaders[data[1 + i] % 5], &slot, 1);
  // Each line read moves on by at least one byte until the end.
  for (size_t guard = 0; Run("file_text_eof", &slot, 1).real == 0; ++guard) {
    if (guard > size) __builtin_trap();
    Run("file_text_readln", &slot, 1);
  }
  Run("file_text_close", &slot, 1);
  return 0;
}

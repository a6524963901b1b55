// json_decode of any text through the builtin: always a map (the text under
// "default" when it does not parse), encoded back to JSON.
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "ds/formats/json.h"
#include "ds_fuzz_env.h"

namespace {

RValue Call(const char* name, const RValue& arg) {
  int32_t index = Code_Function_FindBuiltin(name);
  RValue result;
  RValue_ConstructUndefined(&result);
  RValue args[1] = {arg};
  g_BuiltinFunctions[index].function(result, nullptr, nullptr, 1, args);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DsFuzz_Init();
  static const bool registered = (Json_RegisterBuiltins(), true);
  (void)registered;
  std::string text = DsFuzz_Text(data, size);
  ErrorSuppressGuard quiet;
  {
    RValue map = Call("json_decode", RValue(text.c_str()));
    if (map.Kind() != VALUE_REF) __builtin_trap();
    Call("json_encode", map);
  }
  DsFuzz_CleanUp();
  return 0;
}

// json_parse of any text: a value, or the parse error (reported, not
// raised, here); the value is written back as JSON.
#include <json-c/json.h>

#include "core/errors/error.h"
#include "ds/formats/json.h"
#include "ds_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DsFuzz_Init();
  std::string text = DsFuzz_Text(data, size);
  ErrorSuppressGuard quiet;
  {
    RValue value;
    if (RValue_FromJSONText(&value, text.c_str())) json_object_put(RValue_ToJSONObject(&value));
  }
  DsFuzz_CleanUp();
  return 0;
}

// The secure map reader after this machine's valid machine tag:
// the input follows the tag (base64, then JSON). The first byte, when it is
// '!', asks for the input alone, so that short and wrong tags are read too.
#include "ds/formats/secure_map.h"

#include <string>

#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "ds/formats/machine_tag.h"
#include "ds_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DsFuzz_Init();
  std::string text;
  if (size > 0 && data[0] == '!') {
    text.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    char* tag = DsSecure_BuildMachineTag();
    text.assign(tag, kSecureTagLength);
    KK_FREE(tag);
    text.append(reinterpret_cast<const char*>(data), size);
  }
  ErrorSuppressGuard quiet;
  int32_t index = -1;
  DsSecure_ReadMap(reinterpret_cast<const uint8_t*>(text.data()), static_cast<int64_t>(text.size()), &index);
  DsFuzz_CleanUp();
  return 0;
}

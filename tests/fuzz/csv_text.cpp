// The CSV line scanner and field splitter on any bytes: the whole input is
// the text (NULs included, as a file read gives it, with a NUL after it).
#include <vector>

#include "core/errors/error.h"
#include "ds/formats/csv.h"
#include "ds_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  DsFuzz_Init();
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  ErrorSuppressGuard quiet;
  CSV_LoadText(text.data(), static_cast<int32_t>(size));
  DsFuzz_CleanUp();
  return 0;
}

// CStream::ZDecompress of any bytes (a length word, then the block): the
// inflated bytes or null, never a read outside the input.
#include "ds/formats/stream.h"
#include "ds_fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CStream in(data, static_cast<int64_t>(size));
  CStream* out = in.ZDecompress();
  if (out && out->Position() != 0) __builtin_trap();
  delete out;
  return 0;
}

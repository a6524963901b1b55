// Any bytes as a model file of version 10 in a buffer, through its reader
// (see old_model_fuzz.h); a buffer without its header goes on to the reader
// of versions 6 to 8, as a file would.
#include "old_model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return oldmodelfuzz::Fuzz(data, size, oldmodel::ScanV10, tql_Script_pmf_model_load_v10_from_buffer, 64);
}

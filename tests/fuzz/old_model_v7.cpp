// Any bytes as a model file of versions 6 to 8 in a buffer, through its
// reader (see old_model_fuzz.h).
#include "old_model_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return oldmodelfuzz::Fuzz(data, size, oldmodel::ScanV7, tql_Script_pmf_model_load_v7_from_buffer, 32);
}

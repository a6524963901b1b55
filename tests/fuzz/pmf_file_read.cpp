// The content build's check of the model files it writes: any bytes are
// refused with a message or read whole, never read past their end.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "models/pmf_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  pmf_file::Model model;
  std::string error;
  if (pmf_file::read_model(bytes, &model, &error)) pmf_file::check_model(model);
  return 0;
}

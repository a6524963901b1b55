#pragma once
// Reads a version-11 model file back into the writer's Model, checking every
// count, size and offset against the bytes: the content build's own check of
// the files it writes, independent of the runtime's reader.
#include <cstdint>
#include <string>
#include <vector>

#include "models/pmf_file_writer.h"

namespace pmf_file {

// False with the first fault in *error (the field and where it stands).
bool read_model(const std::vector<uint8_t>& bytes, Model* out, std::string* error);

}  // namespace pmf_file

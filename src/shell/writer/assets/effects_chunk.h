#pragma once
// Layer effect descriptions (FEDS): a version word, the count, then that
// many entry offsets; an entry is two text references, the effect's name
// and its JSON description.
#include <span>
#include <string>

#include "shell/writer/container/data_writer.h"

namespace datafile {

struct EffectDef {
  std::string name;
  std::string json;
};

void WriteFEDS(DataWriter& w, std::span<const EffectDef> effects);

}  // namespace datafile

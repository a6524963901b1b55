#pragma once
// The script chunk (SCPT): count N, then N offsets of script entries (0 for
// an empty slot); an entry is {name reference (0 for none), code index}.
#include <cstdint>
#include <string>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

struct ScriptDef {
  std::string name;  // empty: no name (0)
  int32_t code_index = 0;
};

void WriteSCPT(DataWriter& w, Slots<ScriptDef> scripts);

}  // namespace datafile

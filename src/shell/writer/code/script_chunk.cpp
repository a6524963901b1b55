#include "shell/writer/code/script_chunk.h"

#include "shell/writer/code/slot_labels.h"

namespace datafile {

void WriteSCPT(DataWriter& w, Slots<ScriptDef> scripts) {
  WriteSlotChunk(w, "SCPT", scripts, [](DataWriter& w, const ScriptDef& s) {
    w.StringOrNone(s.name);
    w.I32(s.code_index);
  });
}

}  // namespace datafile

#include "shell/writer/script_chunk.h"

#include "shell/writer/slot_labels.h"

namespace datafile {

void WriteSCPT(DataWriter& w, Slots<ScriptDef> scripts) {
  WriteSlotChunk(w, "SCPT", scripts, [](DataWriter& w, const ScriptDef& s) {
    w.StringOrNone(s.name);
    w.I32(s.code_index);
  });
}

}  // namespace datafile

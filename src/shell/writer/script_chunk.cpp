#include "shell/writer/script_chunk.h"

#include "shell/writer/slot_labels.h"

namespace datafile {

void WriteSCPT(DataWriter& w, Slots<ScriptDef> scripts) {
  std::vector<DataWriter::Label> labels = SlotLabels(w, scripts);
  w.BeginChunk("SCPT");
  w.OffsetList(labels);
  for (size_t i = 0; i < scripts.size(); ++i) {
    if (!scripts[i]) continue;
    w.Bind(labels[i]);
    w.StringOrNone(scripts[i]->name);
    w.I32(scripts[i]->code_index);
  }
  w.EndChunk();
}

}  // namespace datafile

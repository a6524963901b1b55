#include "shell/writer/assets/effects_chunk.h"

#include <vector>

namespace datafile {

void WriteFEDS(DataWriter& w, std::span<const EffectDef> effects) {
  w.BeginChunk("FEDS");
  w.U32(1);
  std::vector<DataWriter::Label> entries;
  for (size_t i = 0; i < effects.size(); ++i) entries.push_back(w.NewLabel());
  w.OffsetList(entries);
  for (size_t i = 0; i < effects.size(); ++i) {
    w.Bind(entries[i]);
    w.String(effects[i].name);
    w.String(effects[i].json);
  }
  w.EndChunk();
}

}  // namespace datafile

#include "shell/writer/texture_group_chunk.h"

namespace datafile {

namespace {

void List(DataWriter& w, const std::vector<int32_t>& values) {
  w.U32(static_cast<uint32_t>(values.size()));
  for (int32_t v : values) w.I32(v);
}

}  // namespace

void WriteTGIN(DataWriter& w, std::span<const TextureGroupDef> groups) {
  w.BeginChunk("TGIN");
  w.U32(1);
  std::vector<DataWriter::Label> records;
  for (size_t i = 0; i < groups.size(); ++i) records.push_back(w.NewLabel());
  w.U32(static_cast<uint32_t>(groups.size()));
  for (DataWriter::Label l : records) w.OffsetOf(l);
  for (size_t i = 0; i < groups.size(); ++i) {
    const TextureGroupDef& g = groups[i];
    DataWriter::Label lists[4] = {w.NewLabel(), w.NewLabel(), w.NewLabel(), w.NewLabel()};
    w.Bind(records[i]);
    w.String(g.name);
    w.StringOrNone(g.directory);
    w.String(g.extension);
    w.U32(g.loadType);
    for (DataWriter::Label l : lists) w.OffsetOf(l);
    const std::vector<int32_t>* values[4] = {&g.textures, &g.sprites, &g.fonts, &g.tilesets};
    for (int k = 0; k < 4; ++k) {
      w.Bind(lists[k]);
      List(w, *values[k]);
    }
  }
  w.EndChunk();
}

}  // namespace datafile

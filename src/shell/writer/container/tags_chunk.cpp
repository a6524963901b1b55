#include "shell/writer/container/tags_chunk.h"

namespace datafile {

void WriteTAGS(DataWriter& w, const TagTables& tables) {
  w.BeginChunk("TAGS");
  w.I32(tables.version);
  w.U32(static_cast<uint32_t>(tables.tags.size()));
  for (const std::string& tag : tables.tags) w.String(tag);
  std::vector<DataWriter::Label> records;
  for (size_t i = 0; i < tables.assets.size(); ++i) records.push_back(w.NewLabel());
  w.OffsetList(records);
  for (size_t i = 0; i < tables.assets.size(); ++i) {
    const AssetTagsDef& a = tables.assets[i];
    w.Bind(records[i]);
    w.U32((static_cast<uint32_t>(a.type) << 24) | (static_cast<uint32_t>(a.index) & 0xFFFFFFu));
    w.U32(static_cast<uint32_t>(a.tags.size()));
    for (const std::string& tag : a.tags) w.String(tag);
  }
  w.EndChunk();
}

}  // namespace datafile

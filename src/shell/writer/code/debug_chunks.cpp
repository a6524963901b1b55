#include "shell/writer/code/debug_chunks.h"

#include <algorithm>

#include "shell/writer/code/slot_labels.h"

namespace datafile {

namespace {

void WriteTextList(DataWriter& w, std::string_view tag, std::span<const std::string> texts) {
  w.BeginChunk(tag);
  w.U32(static_cast<uint32_t>(texts.size()));
  for (const std::string& text : texts) w.String(text);
  w.EndChunk();
}

void WriteRecord(DataWriter& w, const CodeDebugDef& d) {
  // The runner finds a position by walking the table in order.
  if (!std::is_sorted(d.positions.begin(), d.positions.end()))
    throw WriterError("debug positions are not sorted by offset");
  w.U32(static_cast<uint32_t>(2 * d.positions.size()));
  for (const auto& [offset, position] : d.positions) {
    w.I32(offset);
    w.I32(position);
  }
  w.Bytes({reinterpret_cast<const uint8_t*>(d.source.data()), d.source.size()});
  w.U8(0);
}

}  // namespace

void WriteDBGI(DataWriter& w, Slots<CodeDebugDef> per_code_entry) {
  std::vector<DataWriter::Label> records = SlotLabels(w, per_code_entry);
  w.BeginChunk("DBGI");
  w.U32(static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) w.U32(static_cast<uint32_t>(i));
  w.OffsetList(records);
  for (size_t i = 0; i < records.size(); ++i) {
    if (!per_code_entry[i]) continue;
    w.Align(4);  // position tables are read in place as words
    w.Bind(records[i]);
    WriteRecord(w, *per_code_entry[i]);
  }
  w.EndChunk();
}

void WriteDebugSCPT(DataWriter& w, std::span<const std::string> texts) {
  WriteTextList(w, "SCPT", texts);
}

void WriteINST(DataWriter& w, std::span<const std::string> instance_names) {
  WriteTextList(w, "INST", instance_names);
}

}  // namespace datafile

#include "shell/writer/container/list_chunks.h"

namespace datafile {

namespace {

void WriteIndexList(DataWriter& w, std::string_view tag, std::span<const int32_t> code_indices) {
  w.BeginChunk(tag);
  w.U32(static_cast<uint32_t>(code_indices.size()));
  for (int32_t index : code_indices) w.I32(index);
  w.EndChunk();
}

}  // namespace

void WriteGLOB(DataWriter& w, std::span<const int32_t> code_indices) {
  WriteIndexList(w, "GLOB", code_indices);
}

void WriteTQEN(DataWriter& w, std::span<const int32_t> code_indices) {
  WriteIndexList(w, "TQEN", code_indices);
}

void WriteFEAT(DataWriter& w, std::span<const std::string> features) {
  w.BeginChunk("FEAT");
  w.U32(static_cast<uint32_t>(features.size()));
  for (const std::string& feature : features) w.String(feature);
  w.EndChunk();
}

}  // namespace datafile

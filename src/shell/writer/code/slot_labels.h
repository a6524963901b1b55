#pragma once
// One label per slot of an offset list: a fresh one for a filled slot,
// kNoLabel (written as 0) for an empty one; and the chunks made of such a
// list followed by the records of the filled slots.
#include <vector>

#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/format_version.h"

namespace datafile {

template <class T>
std::vector<DataWriter::Label> SlotLabels(DataWriter& w, Slots<T> slots) {
  std::vector<DataWriter::Label> labels;
  labels.reserve(slots.size());
  for (const auto& slot : slots) labels.push_back(slot ? w.NewLabel() : DataWriter::kNoLabel);
  return labels;
}

// The chunk tag: the offset list of slots, then write(w, record) for each
// filled slot, in slot order.
template <class T, class WriteRecord>
void WriteSlotChunk(DataWriter& w, const char* tag, Slots<T> slots, WriteRecord write) {
  std::vector<DataWriter::Label> labels = SlotLabels(w, slots);
  w.BeginChunk(tag);
  w.OffsetList(labels);
  for (size_t i = 0; i < slots.size(); ++i) {
    if (!slots[i]) continue;
    w.Bind(labels[i]);
    write(w, *slots[i]);
  }
  w.EndChunk();
}

// A list bound at `at`: its count and record offsets, then the records.
template <class T, class WriteRecord>
void RecordList(DataWriter& w, DataWriter::Label at, const std::vector<T>& records, WriteRecord write) {
  w.Bind(at);
  std::vector<DataWriter::Label> labels;
  for (size_t k = 0; k < records.size(); ++k) labels.push_back(w.NewLabel());
  w.OffsetList(labels);
  for (size_t k = 0; k < records.size(); ++k) {
    w.Bind(labels[k]);
    write(w, records[k]);
  }
}

}  // namespace datafile

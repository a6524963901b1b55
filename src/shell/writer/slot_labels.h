#pragma once
// One label per slot of an offset list: a fresh one for a filled slot,
// kNoLabel (written as 0) for an empty one.
#include <vector>

#include "shell/writer/data_writer.h"
#include "shell/writer/format_version.h"

namespace datafile {

template <class T>
std::vector<DataWriter::Label> SlotLabels(DataWriter& w, Slots<T> slots) {
  std::vector<DataWriter::Label> labels;
  labels.reserve(slots.size());
  for (const auto& slot : slots) labels.push_back(slot ? w.NewLabel() : DataWriter::kNoLabel);
  return labels;
}

}  // namespace datafile

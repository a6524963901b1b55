#pragma once
// A writer whose string table is already out, holding the given texts in
// order: chunks written after it refer to texts at offsets that a test's
// hand-built image (testimage::Image::Strg) knows in advance.
#include <initializer_list>
#include <string_view>

#include "shell/writer/data_writer.h"

inline datafile::DataWriter WriterWithStrings(std::initializer_list<std::string_view> texts) {
  datafile::DataWriter w;
  for (std::string_view text : texts) w.AddString(text);
  w.StringTable();
  return w;
}

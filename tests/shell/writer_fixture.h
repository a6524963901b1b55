#pragma once
// A writer whose string table is already out, holding the given texts in
// order: chunks written after it refer to texts at offsets that a test's
// hand-built image (testimage::Image::Strg) knows in advance.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "shell/writer/container/data_writer.h"

inline datafile::DataWriter WriterWithStrings(std::initializer_list<std::string_view> texts) {
  datafile::DataWriter w;
  for (std::string_view text : texts) w.AddString(text);
  w.StringTable();
  return w;
}

// One chunk written into an image of its own, and where its data lies (0
// and 0 when the image holds no chunk with the tag).
struct WrittenChunk {
  std::vector<uint8_t> image;
  size_t body = 0;
  size_t size = 0;
};

template <typename WriteChunk>
WrittenChunk WriteOneChunk(const char* tag, WriteChunk write) {
  datafile::DataWriter w;
  write(w);
  WrittenChunk out;
  out.image = w.Finish();
  if (const std::optional<datafile::ImageChunk> chunk = datafile::FindChunk(out.image, tag)) {
    out.body = chunk->data;
    out.size = chunk->size;
  }
  return out;
}

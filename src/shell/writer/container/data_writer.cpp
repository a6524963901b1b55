#include "shell/writer/container/data_writer.h"

#include <bit>
#include <cstring>

namespace datafile {

DataWriter::DataWriter() {
  image_ = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
}

void DataWriter::RequireChunk(const char* what) const {
  if (chunk_start_ == 0) throw WriterError(std::string(what) + " outside a chunk");
}

void DataWriter::BeginChunk(std::string_view tag) {
  if (chunk_start_ != 0) throw WriterError("chunk '" + std::string(tag) + "' begun inside another");
  if (tag.size() != 4) throw WriterError("chunk tag '" + std::string(tag) + "' is not four letters");
  image_.insert(image_.end(), tag.begin(), tag.end());
  chunk_start_ = image_.size();
  U32(0);
}

void DataWriter::EndChunk() {
  RequireChunk("EndChunk");
  PatchU32(chunk_start_, static_cast<uint32_t>(image_.size() - chunk_start_ - 4));
  chunk_start_ = 0;
}

void DataWriter::U8(uint8_t v) {
  image_.push_back(v);
}

void DataWriter::U16(uint16_t v) {
  U8(static_cast<uint8_t>(v));
  U8(static_cast<uint8_t>(v >> 8));
}

void DataWriter::U32(uint32_t v) {
  U16(static_cast<uint16_t>(v));
  U16(static_cast<uint16_t>(v >> 16));
}

void DataWriter::U64(uint64_t v) {
  U32(static_cast<uint32_t>(v));
  U32(static_cast<uint32_t>(v >> 32));
}

void DataWriter::F32(float v) {
  U32(std::bit_cast<uint32_t>(v));
}

void DataWriter::F64(double v) {
  U64(std::bit_cast<uint64_t>(v));
}

void DataWriter::Bytes(std::span<const uint8_t> bytes) {
  image_.insert(image_.end(), bytes.begin(), bytes.end());
}

void DataWriter::Zeros(size_t count) {
  image_.resize(image_.size() + count, 0);
}

void DataWriter::Align(size_t alignment) {
  if (alignment == 0) return;
  size_t rem = image_.size() % alignment;
  if (rem) Zeros(alignment - rem);
}

void DataWriter::PatchU32(size_t at, uint32_t v) {
  if (at + 4 > image_.size()) throw WriterError("patch past the end of the image");
  for (int i = 0; i < 4; ++i) image_[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t DataWriter::ReadU32(size_t at) const {
  if (at + 4 > image_.size()) throw WriterError("read past the end of the image");
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(image_[at + i]) << (8 * i);
  return v;
}

DataWriter::Label DataWriter::NewLabel() {
  labels_.push_back(-1);
  return static_cast<Label>(labels_.size() - 1);
}

void DataWriter::Bind(Label label) {
  if (label >= labels_.size()) throw WriterError("unknown label");
  if (labels_[label] >= 0) throw WriterError("label bound twice");
  labels_[label] = static_cast<int64_t>(image_.size());
}

void DataWriter::BindAt(Label label, size_t offset) {
  if (offset > image_.size()) throw WriterError("label bound past the end of the image");
  if (label >= labels_.size()) throw WriterError("unknown label");
  if (labels_[label] >= 0) throw WriterError("label bound twice");
  labels_[label] = static_cast<int64_t>(offset);
}

void DataWriter::OffsetOf(Label label) {
  if (label == kNoLabel) return U32(0);
  if (label >= labels_.size()) throw WriterError("unknown label");
  label_fixups_.push_back({image_.size(), label});
  U32(0);
}

void DataWriter::RelativeOffsetOf(Label label) {
  if (label >= labels_.size()) throw WriterError("unknown label");
  relative_fixups_.push_back({image_.size(), label});
  U32(0);
}

void DataWriter::OffsetList(std::span<const Label> labels) {
  U32(static_cast<uint32_t>(labels.size()));
  for (Label label : labels) OffsetOf(label);
}

size_t DataWriter::LabelOffset(Label label) const {
  if (label >= labels_.size()) throw WriterError("unknown label");
  if (labels_[label] < 0) throw WriterError("label never bound");
  return static_cast<size_t>(labels_[label]);
}

void DataWriter::AtFinish(std::function<void(DataWriter&)> patch) {
  finish_patches_.push_back(std::move(patch));
}

uint32_t DataWriter::AddString(std::string_view text) {
  std::string key(text);
  if (auto it = string_index_.find(key); it != string_index_.end()) return it->second;
  if (table_written_) throw WriterError("text '" + key + "' added after the string table");
  uint32_t index = static_cast<uint32_t>(strings_.size());
  strings_.push_back(key);
  string_index_.emplace(std::move(key), index);
  return index;
}

void DataWriter::String(std::string_view text) {
  string_fixups_.push_back({image_.size(), AddString(text)});
  U32(0);
}

void DataWriter::StringOrNone(std::string_view text) {
  if (text.empty()) return U32(0);
  String(text);
}

void DataWriter::StringTable() {
  if (table_written_) throw WriterError("string table written twice");
  BeginChunk("STRG");
  U32(static_cast<uint32_t>(strings_.size()));
  size_t list = image_.size();
  Zeros(4 * strings_.size());
  for (size_t i = 0; i < strings_.size(); ++i) {
    PatchU32(list + 4 * i, static_cast<uint32_t>(image_.size()));
    U32(static_cast<uint32_t>(strings_[i].size()));
    string_offsets_.push_back(image_.size());
    Bytes({reinterpret_cast<const uint8_t*>(strings_[i].data()), strings_[i].size()});
    U8(0);
  }
  EndChunk();
  table_written_ = true;
}

std::vector<uint8_t> DataWriter::Finish() {
  if (chunk_start_ != 0) throw WriterError("Finish with a chunk still open");
  if (!table_written_ && !strings_.empty()) StringTable();
  for (auto& patch : finish_patches_) patch(*this);
  finish_patches_.clear();
  for (const Fixup& f : label_fixups_) PatchU32(f.at, static_cast<uint32_t>(LabelOffset(f.target)));
  for (const Fixup& f : relative_fixups_) {
    int64_t distance = static_cast<int64_t>(LabelOffset(f.target)) - static_cast<int64_t>(f.at);
    PatchU32(f.at, static_cast<uint32_t>(static_cast<int32_t>(distance)));
  }
  for (const Fixup& f : string_fixups_) PatchU32(f.at, static_cast<uint32_t>(string_offsets_[f.target]));
  PatchU32(4, static_cast<uint32_t>(image_.size() - 8));
  std::vector<uint8_t> out;
  out.swap(image_);
  return out;
}

// Chunks follow the 8-byte container header: tag, size, data.
std::optional<ImageChunk> FindChunk(std::span<const uint8_t> image, std::string_view tag) {
  for (size_t at = 8; at + 8 <= image.size();) {
    uint32_t size;
    std::memcpy(&size, image.data() + at + 4, 4);
    if (tag.size() == 4 && std::memcmp(image.data() + at, tag.data(), 4) == 0)
      return ImageChunk{at, at + 8, size};
    at += 8 + size_t(size);
  }
  return std::nullopt;
}

}  // namespace datafile

#pragma once
// Writes game data files: a "FORM" container of four-character chunks, all
// integers little-endian, all offsets absolute from the first byte of the
// file. It is the inverse of the runner's readers: tests build fixtures with
// it in memory and the content build writes the game's data.win with it.
//
// Texts are interned once into the string table (STRG): each entry is a
// 32-bit length, the bytes and a zero byte; references to a text hold the
// absolute offset of its first character, and the table lists the offsets of
// the entries' length words.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace datafile {

class WriterError : public std::logic_error {
 public:
  using std::logic_error::logic_error;
};

class DataWriter {
 public:
  using Label = uint32_t;
  // Stands for "no place": a reference to it is written as 0 (absent).
  static constexpr Label kNoLabel = 0xFFFFFFFFu;

  DataWriter();

  // Chunks do not nest. EndChunk fills in the size.
  void BeginChunk(std::string_view tag);
  void EndChunk();

  void U8(uint8_t v);
  void U16(uint16_t v);
  void I16(int16_t v) { U16(static_cast<uint16_t>(v)); }
  void U32(uint32_t v);
  void I32(int32_t v) { U32(static_cast<uint32_t>(v)); }
  void U64(uint64_t v);
  void I64(int64_t v) { U64(static_cast<uint64_t>(v)); }
  void F32(float v);
  void F64(double v);
  void Bytes(std::span<const uint8_t> bytes);
  void Zeros(size_t count);
  void Align(size_t alignment);

  // Absolute offset of the next byte written.
  size_t Offset() const { return image_.size(); }

  // Overwrites four bytes already written.
  void PatchU32(size_t at, uint32_t v);
  // Reads back four bytes already written.
  uint32_t ReadU32(size_t at) const;

  // Forward and backward references: a label names a place in the file;
  // OffsetOf writes a 32-bit slot that Finish fills with its offset.
  Label NewLabel();
  void Bind(Label label);
  // Binds a label to a place already written (inside data copied in whole).
  void BindAt(Label label, size_t offset);
  void OffsetOf(Label label);
  // A signed 32-bit distance from this word's own offset to the label.
  void RelativeOffsetOf(Label label);
  // A count, then one OffsetOf per label (kNoLabel gives 0).
  void OffsetList(std::span<const Label> labels);
  // Offset of a bound label; throws WriterError while unbound.
  size_t LabelOffset(Label label) const;

  // Runs in Finish once the image is complete, before references are
  // resolved: for words that depend on where several labels ended up.
  void AtFinish(std::function<void(DataWriter&)> patch);

  // Interns text into the string table and returns its index there.
  uint32_t AddString(std::string_view text);
  // Writes a 32-bit reference to the text's first character.
  void String(std::string_view text);
  // As String, but an empty text is written as 0 (none).
  void StringOrNone(std::string_view text);

  // Emits the STRG chunk with every text interned so far. Texts interned
  // after it are an error; when it was never called, Finish appends it.
  void StringTable();

  // Closes the container and resolves every reference. Throws WriterError on
  // an open chunk, an unbound label or a text missing from the table.
  std::vector<uint8_t> Finish();

 private:
  struct Fixup {
    size_t at;
    uint32_t target;
  };
  void RequireChunk(const char* what) const;

  std::vector<uint8_t> image_;
  size_t chunk_start_ = 0;       // offset of the open chunk's size word, 0 if none
  std::vector<int64_t> labels_;  // -1 while unbound
  std::vector<Fixup> label_fixups_;
  std::vector<Fixup> relative_fixups_;
  std::vector<std::function<void(DataWriter&)>> finish_patches_;
  std::vector<std::string> strings_;
  std::unordered_map<std::string, uint32_t> string_index_;
  std::vector<Fixup> string_fixups_;
  std::vector<size_t> string_offsets_;  // text offsets once the table is out
  bool table_written_ = false;
};

// A chunk of a finished image: where its tag word stands, where its data
// starts and how long the data is.
struct ImageChunk {
  size_t at = 0;
  size_t data = 0;
  uint32_t size = 0;
};
// The first chunk with the four-letter tag, for fixtures that hand one chunk
// to a reader or damage it; none when the walk does not meet it.
std::optional<ImageChunk> FindChunk(std::span<const uint8_t> image, std::string_view tag);

}  // namespace datafile

#pragma once
// The debugger's field encoding: little-endian, unaligned u16, u32, s32,
// u64, f32 and f64, and "str" (a u32 length counting the terminating NUL,
// the text and its NUL). The reader is over bytes the IDE sent: every read
// is bounded by the packet, and a read past its end gives 0 and marks the
// reader exhausted, so that a count larger than what follows ends its list.
#include <cstdint>
#include <cstring>
#include <string>

#include "core/buffers/value_buffer.h"

class DebugReader {
 public:
  DebugReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  bool Ok() const { return ok_; }
  size_t Left() const { return size_ - pos_; }
  size_t Position() const { return pos_; }
  // Whether n more bytes are there; marks the reader exhausted when not.
  bool Has(size_t n) {
    if (ok_ && n <= Left()) return true;
    ok_ = false;
    return false;
  }
  void Skip(size_t n) {
    if (Has(n)) pos_ += n;
  }
  uint32_t U32() { return Fixed<uint32_t>(); }
  int32_t S32() { return Fixed<int32_t>(); }
  uint64_t U64() { return Fixed<uint64_t>(); }
  double F64() { return Fixed<double>(); }
  // n bytes in place, or null.
  const uint8_t* Bytes(size_t n) {
    if (!Has(n)) return nullptr;
    const uint8_t* p = data_ + pos_;
    pos_ += n;
    return p;
  }
  // A str: the text up to its NUL (a text without one is taken whole).
  bool Str(std::string* out) {
    const uint32_t n = U32();
    const uint8_t* p = Bytes(n);
    if (!p) return false;
    size_t len = 0;
    while (len < n && p[len] != 0) ++len;
    out->assign(reinterpret_cast<const char*>(p), len);
    return true;
  }

 private:
  template <typename T>
  T Fixed() {
    T v{};
    if (Has(sizeof v)) {
      std::memcpy(&v, data_ + pos_, sizeof v);
      pos_ += sizeof v;
    }
    return v;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  bool ok_ = true;
};

// Writes into the growable reply buffer at its position.
class DebugWriter {
 public:
  explicit DebugWriter(IBuffer* buffer) : b_(buffer) {}

  IBuffer* Buffer() const { return b_; }
  int32_t Position() const { return b_->position; }
  void U16(uint16_t v) { Raw(&v, sizeof v); }
  void U32(uint32_t v) { Raw(&v, sizeof v); }
  void S32(int32_t v) { Raw(&v, sizeof v); }
  void U64(uint64_t v) { Raw(&v, sizeof v); }
  void F32(float v) { Raw(&v, sizeof v); }
  void F64(double v) { Raw(&v, sizeof v); }
  void Str(const char* text) {
    if (!text) text = "<null>";
    const size_t n = std::strlen(text) + 1;
    U32(static_cast<uint32_t>(n));
    Raw(text, n);
  }
  void Raw(const void* p, size_t n) {
    if (n > 0) b_->Write(p, 1, static_cast<int32_t>(n));
  }
  // A u32 written now as 0 and filled in later by Patch.
  int32_t Placeholder() {
    const int32_t at = Position();
    U32(0);
    return at;
  }
  void Patch(int32_t at, uint32_t v) {
    if (at >= 0 && at + 4 <= b_->size) std::memcpy(b_->data + at, &v, 4);
  }

 private:
  IBuffer* b_;
};

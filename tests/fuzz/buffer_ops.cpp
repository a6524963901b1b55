// A buffer driven by any bytes: the first three pick its type, size and
// alignment, then each group of bytes is one operation (typed, direct and raw
// access, Seek, Resize, Fill, Copy) with its arguments. After every
// operation the used size stays within the size and the position is never
// negative; the sanitizers watch every byte touched.
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/buffers/value_buffer.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  int32_t Small() { return static_cast<int8_t>(Byte()); }  // -128..127
  // Mostly small offsets; with extremes allowed, also ones next to the ends
  // of the 32-bit range.
  int32_t Offset(bool extremes = false) {
    const int32_t small = Small();
    switch (Byte() & 7) {
      case 0:
        return small * 37;
      case 1:
        return extremes ? INT32_MAX - (small & 127) : small;
      case 2:
        return extremes ? INT32_MIN + (small & 127) : small;
      default:
        return small;
    }
  }
  // A value for a value type: text for strings, otherwise a number.
  RValue Value(int32_t type) {
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
      char text[8] = {};
      const int n = Byte() & 7;
      for (int i = 0; i < n; ++i) text[i] = static_cast<char>(Byte() | 1);
      return RValue(text);
    }
    double d;
    uint8_t bytes[8];
    for (uint8_t& b : bytes) b = Byte();
    std::memcpy(&d, bytes, 8);
    return RValue(Byte() & 1 ? d : static_cast<double>(Small()));
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

std::unique_ptr<IBuffer> Make(int32_t type, int32_t size, int32_t alignment) {
  if (type == buffer_fast) return std::make_unique<Buffer_Fast>(size, alignment);
  return std::make_unique<Buffer_Standard>(size, type, alignment);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  std::unique_ptr<IBuffer> b = Make(in.Byte() % 5, in.Byte() & 63, in.Byte() % 1100);
  std::unique_ptr<IBuffer> other = Make(in.Byte() % 5, in.Byte() & 31, 1);
  uint8_t raw[300] = {};
  // A grow buffer would really grow to an extreme position.
  const bool extremes = b->type != buffer_grow;
  for (int steps = 0; !in.Empty() && steps < 200; ++steps) {
    const int32_t type = in.Byte() % 15;
    RValue out;
    switch (in.Byte() % 12) {
      case 0: {
        RValue v = in.Value(type);
        b->WriteValue(type, &v);
        break;
      }
      case 1:
        b->ReadValue(type, &out);
        break;
      case 2:
        b->Peek(in.Offset(extremes), type, &out);
        break;
      case 3: {
        const int32_t offset = in.Offset(extremes);
        RValue v = in.Value(type);
        b->Poke(offset, type, &v);
        break;
      }
      case 4: {
        const int32_t base = in.Byte() % 4;
        b->Seek(base, in.Offset(extremes));
        break;
      }
      case 5:
        b->Resize(in.Small());
        break;
      case 6: {
        const int32_t element = in.Byte() % 3 + 1, count = in.Byte() % 100;
        b->Read(raw, element, count);
        break;
      }
      case 7: {
        const int32_t element = in.Byte() % 3 + 1, count = in.Byte() % 100;
        b->Write(raw, element, count);
        break;
      }
      case 8: {
        const int32_t offset = in.Offset(extremes), count = in.Offset(), length = in.Small();
        const bool zero = in.Byte() & 1;
        RValue v = in.Value(type);
        b->Fill(offset, count, type, &v, length, zero);
        break;
      }
      case 9: {
        const int32_t from = in.Offset(), count = in.Offset();
        b->Copy(from, count, other.get(), in.Offset());
        break;
      }
      case 10:
        b->WriteArray(type, raw, in.Byte() % 100);
        break;
      default: {
        const int32_t from = in.Offset(extremes), count = in.Offset(), to = in.Offset(extremes);
        const uint8_t flags = in.Byte();
        Buffer_CopyMemory(b.get(), raw, 1 + in.Byte() % 200, from, count, to, flags & 1, flags & 2,
                          flags & 4);
        Buffer_CopyRaw(raw, 1 + in.Byte() % 200, b->data, b->size, from, count, to, flags & 8, flags & 16);
        break;
      }
    }
    if (b->usedSize < 0 || b->usedSize > b->size || b->position < 0) __builtin_trap();
    if (other->usedSize < 0 || other->usedSize > other->size) __builtin_trap();
  }
  return 0;
}

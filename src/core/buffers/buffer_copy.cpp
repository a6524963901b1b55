// Raw transfers of the buffer: fread- and fwrite-like access at the position,
// the copies of outside memory into a buffer, buffer-to-buffer copies and
// fills. None of them aligns or moves the position unless said.
#include <cstring>

#include "core/buffers/value_buffer.h"

namespace {

int32_t Mod(int64_t value, int32_t modulus) {
  const int64_t r = value % modulus;
  return static_cast<int32_t>(r < 0 ? r + modulus : r);
}

// One side of a copy: an area that either wraps round or is clipped.
struct CopySide {
  uint8_t* bytes;
  int32_t length;
  int32_t offset;
};

// Settles the source offset and count: a wrapping source continues at its
// start, any other is clipped.
void SettleSource(int32_t sourceLength, bool wraps, int32_t* offset, int32_t* count) {
  if (*count < 0) *count = sourceLength;
  if (wraps) {
    *offset = Mod(*offset, sourceLength);
    return;
  }
  if (*offset < 0) *offset = 0;
  if (*offset > sourceLength - 1) *offset = sourceLength - 1;
  if (*count > sourceLength - *offset) *count = sourceLength - *offset;
}

// Settles a destination that does not grow; false when nothing can land.
bool SettleDestination(int32_t length, bool wraps, int32_t* offset, int32_t* count) {
  if (length <= 0) return false;
  if (wraps) {
    *offset = Mod(*offset, length);
    return true;
  }
  if (*offset < 0) *offset = 0;
  if (*offset >= length) return false;
  if (*count > length - *offset) *count = length - *offset;
  return true;
}

// Copies in chunks that restart each side at 0 when it reaches its end;
// after each chunk `landed` hears how far the destination got. Returns the
// destination offset after the last byte (its length when it ended there).
template <typename Landed>
int32_t CopyChunks(CopySide dst, CopySide src, int64_t count, Landed landed) {
  int32_t after = dst.offset;
  while (count > 0) {
    int64_t chunk = count;
    if (chunk > dst.length - dst.offset) chunk = dst.length - dst.offset;
    if (chunk > src.length - src.offset) chunk = src.length - src.offset;
    std::memmove(dst.bytes + dst.offset, src.bytes + src.offset, static_cast<size_t>(chunk));
    dst.offset += static_cast<int32_t>(chunk);
    src.offset += static_cast<int32_t>(chunk);
    count -= chunk;
    after = dst.offset;
    landed(after);
    if (dst.offset == dst.length) dst.offset = 0;
    if (src.offset == src.length) src.offset = 0;
  }
  return after;
}

// Walks n bytes of a wrap buffer from its position (reduced into the buffer)
// in runs that stop at the buffer's end; run(done, at, length) handles one
// run. The position ends after the last byte.
template <typename Run>
void WrapRuns(IBuffer* b, int64_t n, Run run) {
  b->position = Mod(b->position, b->size);
  for (int64_t done = 0; done < n;) {
    const int32_t length =
        static_cast<int32_t>(n - done < b->size - b->position ? n - done : b->size - b->position);
    run(done, b->position, length);
    done += length;
    b->position += length;
    if (b->position == b->size) b->position = 0;
  }
}

}  // namespace

int32_t Buffer_CopyMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                          int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                          bool sourceWraps) {
  if (!buffer || !source || sourceLength <= 0) return -1;
  SettleSource(sourceLength, sourceWraps, &sourceOffset, &count);
  if (mayGrow && buffer->type == buffer_grow) {
    if (destinationOffset < 0) destinationOffset = 0;
    const int64_t end = static_cast<int64_t>(destinationOffset) + count;
    if (end > INT32_MAX) return -1;
    if (end > buffer->size) buffer->GrowTo(static_cast<int32_t>(end));
    destinationWraps = false;
  } else if (!SettleDestination(buffer->size, destinationWraps, &destinationOffset, &count)) {
    return -1;
  }
  auto* from = static_cast<uint8_t*>(const_cast<void*>(source));
  const int32_t after = CopyChunks({buffer->data, buffer->size, destinationOffset},
                                   {from, sourceLength, sourceOffset}, count, [buffer](int32_t end) {
                                     if (end > buffer->usedSize)
                                       buffer->usedSize = end < buffer->size ? end : buffer->size;
                                   });
  return destinationWraps && after == buffer->size ? 0 : after;
}

int32_t Buffer_CopyRaw(void* destination, int32_t destinationLength, const void* source, int32_t sourceLength,
                       int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                       bool sourceWraps) {
  if (!destination || !source || sourceLength <= 0) return -1;
  SettleSource(sourceLength, sourceWraps, &sourceOffset, &count);
  if (!SettleDestination(destinationLength, destinationWraps, &destinationOffset, &count)) return -1;
  auto* from = static_cast<uint8_t*>(const_cast<void*>(source));
  const int32_t after = CopyChunks({static_cast<uint8_t*>(destination), destinationLength, destinationOffset},
                                   {from, sourceLength, sourceOffset}, count, [](int32_t) {});
  return destinationWraps && after == destinationLength ? 0 : after;
}

void IBuffer::Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset) {
  if (!destination) return;
  // Widened: a script's offset may be any 32-bit value, INT32_MIN included.
  const int64_t from = sourceOffset < usedSize ? sourceOffset : usedSize;
  const int64_t available = usedSize - from;
  if ((count < available ? count : available) == 0) return;
  Buffer_CopyMemory(destination, data, size, sourceOffset, count, destinationOffset,
                    destination->type == buffer_grow || destination->size == 0,
                    destination->type == buffer_wrap, type == buffer_wrap);
}

int32_t IBuffer::Read(void* memory, int32_t elementSize, int32_t count) {
  const int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0 || n > INT32_MAX || !memory) return 0;
  auto* out = static_cast<uint8_t*>(memory);
  if (type == buffer_wrap) {
    if (size <= 0) return 0;
    WrapRuns(this, n, [&](int64_t done, int32_t at, int32_t length) {
      std::memcpy(out + done, data + at, static_cast<size_t>(length));
    });
    return static_cast<int32_t>(n);
  }
  if (position < 0) position = 0;
  if (position >= size) return 0;
  const int32_t take = n < size - position ? static_cast<int32_t>(n) : size - position;
  std::memcpy(out, data + position, static_cast<size_t>(take));
  position += take;
  return take;
}

int32_t IBuffer::Write(const void* memory, int32_t elementSize, int32_t count) {
  const int64_t n = static_cast<int64_t>(elementSize) * count;
  if (n <= 0 || !memory) {
    RaiseUsedSize(position);
    return 0;
  }
  const auto* in = static_cast<const uint8_t*>(memory);
  if (type == buffer_wrap) {
    if (size <= 0 || n > INT32_MAX) return 0;
    WrapRuns(this, n, [&](int64_t done, int32_t at, int32_t length) {
      std::memcpy(data + at, in + done, static_cast<size_t>(length));
      RaiseUsedSize(static_cast<int64_t>(at) + length);
    });
    return static_cast<int32_t>(n);
  }
  if (position < 0) position = 0;
  int64_t put = n;
  if (type == buffer_grow) {
    if (position + n > INT32_MAX) return 0;
    if (position + n > size) GrowTo(static_cast<int32_t>(position + n));
  } else {
    if (position >= size) return 0;
    if (put > size - position) put = size - position;
  }
  std::memcpy(data + position, in, static_cast<size_t>(put));
  position += static_cast<int32_t>(put);
  RaiseUsedSize(position);
  return static_cast<int32_t>(put);
}

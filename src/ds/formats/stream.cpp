#include "ds/formats/stream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"

namespace {

constexpr int32_t kChunk = 16384;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

void* ZStream_Alloc(void*, uInt items, uInt size) {
  return KK_CALLOC(static_cast<size_t>(items) * size);
}

void ZStream_Free(void*, void* block) {
  KK_FREE(block);
}

}  // namespace

CStream::CStream(int64_t capacity) {
  if (capacity > 0) {
    data_ = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(capacity)));
    if (data_) capacity_ = capacity;
  }
}

CStream::CStream(const void* bytes, int64_t n)
    : borrowed_(true), capacity_(n), data_(static_cast<uint8_t*>(const_cast<void*>(bytes))) {}

CStream::~CStream() {
  if (!borrowed_) KK_FREE(data_);
  capacity_ = 0;
}

bool CStream::Reserve(int64_t k) {
  if (capacity_ - position_ >= k) return true;
  if (borrowed_) return false;
  int64_t grown = std::max(position_ + k, 2 * capacity_);
  auto* data = static_cast<uint8_t*>(KK_REALLOC(data_, static_cast<size_t>(grown)));
  if (!data) return false;
  std::memset(data + capacity_, 0, static_cast<size_t>(grown - capacity_));
  data_ = data;
  capacity_ = grown;
  return true;
}

int64_t CStream::WriteBytes(const void* bytes, int64_t n) {
  if (n <= 0 || !bytes || !Reserve(n)) return 0;
  std::memcpy(data_ + position_, bytes, static_cast<size_t>(n));
  position_ += n;
  return n;
}

void CStream::WriteInteger(int32_t value) {
  WriteBytes(&value, 4);
}

void CStream::WriteInt64(int64_t value) {
  WriteBytes(&value, 8);
}

void CStream::WriteReal(double value) {
  WriteBytes(&value, 8);
}

void CStream::WriteString(const char* text) {
  int32_t n = text ? static_cast<int32_t>(std::strlen(text)) : 0;
  if (!Reserve(4)) return;
  WriteInteger(n);
  WriteBytes(text, n);
}

int64_t CStream::ReadBytes(void* memory, int64_t n) {
  int64_t count = std::min(n, capacity_ - position_);
  if (count <= 0 || !memory) return 0;
  std::memcpy(memory, data_ + position_, static_cast<size_t>(count));
  position_ += count;
  return count;
}

void CStream::ReadFixed(void* out, int32_t n) {
  std::memset(out, 0, static_cast<size_t>(n));
  if (position_ < 0 || position_ >= capacity_) return;
  ReadBytes(out, n);
}

int32_t CStream::ReadInteger() {
  int32_t v;
  ReadFixed(&v, 4);
  return v;
}

int64_t CStream::ReadInt64() {
  int64_t v;
  ReadFixed(&v, 8);
  return v;
}

double CStream::ReadReal() {
  double v;
  ReadFixed(&v, 8);
  return v;
}

char* CStream::ReadString() {
  int32_t length = ReadInteger();
  if (length <= 0) return nullptr;
  int64_t count = std::min<int64_t>(length, Remaining());
  auto* text = static_cast<char*>(KK_CALLOC(static_cast<size_t>(count) + 1));
  if (!text) return nullptr;
  ReadBytes(text, count);
  return text;
}

int64_t CStream::Seek(int64_t offset, int32_t origin) {
  switch (origin) {
    case 0:
      position_ = offset;
      break;
    case 1:
      position_ += offset;
      break;
    case 2:
      position_ = capacity_ + offset;
      break;
    default:
      break;
  }
  return static_cast<int32_t>(position_);
}

char* CStream::ConvertToString() const {
  if (position_ <= 0) return nullptr;
  int64_t n = std::min(position_, capacity_);
  auto* text = static_cast<char*>(KK_MALLOC(static_cast<size_t>(2 * n + 1)));
  if (!text) return nullptr;
  static const char kDigits[] = "0123456789ABCDEF";
  for (int64_t i = 0; i < n; ++i) {
    text[2 * i] = kDigits[data_[i] >> 4];
    text[2 * i + 1] = kDigits[data_[i] & 15];
  }
  text[2 * n] = '\0';
  return text;
}

void CStream::ConvertFromString(const char* text) {
  if (!text || !*text) return;
  int64_t pairs = 0;
  while (text[2 * pairs] && text[2 * pairs + 1] && HexDigit(text[2 * pairs]) >= 0 &&
         HexDigit(text[2 * pairs + 1]) >= 0) {
    ++pairs;
  }
  if (borrowed_) {
    data_ = nullptr;
    borrowed_ = false;
  }
  KK_FREE(data_);
  data_ = pairs > 0 ? static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(pairs))) : nullptr;
  capacity_ = data_ ? pairs : 0;
  position_ = 0;
  for (int64_t i = 0; i < capacity_; ++i) {
    data_[i] = static_cast<uint8_t>(HexDigit(text[2 * i]) << 4 | HexDigit(text[2 * i + 1]));
  }
}

CStream* CStream::ZDecompress() {
  auto* result = new CStream();
  int32_t length = ReadInteger();
  CStream* input;
  if (length != 0) {
    // A length beyond the bytes left (or a negative one) covers what is left.
    int64_t n = length > 0 ? std::min<int64_t>(length, Remaining()) : Remaining();
    input = new CStream(data_ + std::min(position_, capacity_), n);
    position_ += n;
  } else {
    input = new CStream(capacity_);
    if (capacity_ > 0) std::memcpy(input->data_, data_, static_cast<size_t>(capacity_));
    position_ = capacity_;
  }
  DebugConsole->Output("ZDecompressStream %d\n", length);
  int32_t rc = input->Inflate(result);
  delete input;
  if (rc != 0) {
    delete result;
    return nullptr;
  }
  DebugConsole->Output("Done ZDecompressStream\n");
  result->position_ = 0;
  return result;
}

int32_t CStream::Inflate(CStream* output) {
  z_stream z{};
  z.zalloc = ZStream_Alloc;
  z.zfree = ZStream_Free;
  int rc = inflateInit(&z);
  if (rc != Z_OK) return rc;
  static thread_local unsigned char out[kChunk];
  do {
    int64_t n = std::min<int64_t>(kChunk, Remaining());
    if (n <= 0) break;
    z.next_in = data_ + position_;
    z.avail_in = static_cast<uInt>(n);
    position_ += n;
    do {
      z.next_out = out;
      z.avail_out = kChunk;
      rc = inflate(&z, Z_NO_FLUSH);
      if (rc == Z_NEED_DICT) rc = Z_DATA_ERROR;
      if (rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR) {
        inflateEnd(&z);
        return rc;
      }
      int64_t produced = kChunk - static_cast<int64_t>(z.avail_out);
      if (produced > 0 && output->WriteBytes(out, produced) != produced) {
        inflateEnd(&z);
        return -1;
      }
    } while (z.avail_out == 0);
  } while (rc != Z_STREAM_END);
  inflateEnd(&z);
  return rc == Z_STREAM_END ? 0 : Z_DATA_ERROR;
}

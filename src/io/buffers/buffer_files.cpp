#include "io/buffers/buffer_files.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/buffers/value_buffer.h"
#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/crc32.h"
#include "io/buffers/load_save.h"
#include "io/digests/base64.h"
#include "io/digests/digest_hex.h"

namespace {

// The used range: the offset clamped to the used bytes (past the end: the
// last one), the size to what follows it. False when it is empty.
bool UsedRange(const IBuffer* b, int32_t offset, int32_t size, int32_t* from, int32_t* count) {
  const int32_t used = b->usedSize;
  if (used <= 0) return false;
  const int32_t at = std::min(std::max(offset, 0), used - 1);
  int64_t n = size < 0 ? used : size;
  if (at + n > used) n = used - at;
  *from = at;
  *count = static_cast<int32_t>(n);
  return n > 0;
}

// The whole range in pieces: in a wrap buffer from the offset modulo the
// size, continuing at the start; elsewhere clipped at the end.
template <typename Piece>
void ForWholeRange(const IBuffer* b, int32_t offset, int32_t size, Piece piece) {
  const int64_t total = b->size;
  if (total <= 0) return;
  int64_t n = size < 0 ? total : size;
  if (b->type == buffer_wrap) {
    int64_t at = ((offset % total) + total) % total;
    while (n > 0) {
      const int64_t run = std::min(n, total - at);
      piece(b->data + at, run);
      n -= run;
      at = 0;
    }
    return;
  }
  const int64_t at = std::min<int64_t>(std::max(offset, 0), total - 1);
  n = std::min(n, total - at);
  if (n > 0) piece(b->data + at, n);
}

}  // namespace

bool IBuffer_Save(IBuffer* b, const char* name, int32_t offset, int32_t size) {
  int32_t from = 0, count = 0;
  if (!UsedRange(b, offset, size, &from, &count)) return LoadSave_WriteFile(name, "", 0);
  return LoadSave_WriteFile(name, b->data + from, count);
}

bool IBuffer_Load(IBuffer* b, const char* name, int32_t sourceOffset, int32_t size,
                  int32_t destinationOffset) {
  if (!name || std::strncmp(name, "http://", 7) == 0 || std::strncmp(name, "https://", 8) == 0) return false;
  int32_t length = 0;
  uint8_t* file = nullptr;
  if (LoadSave_SaveFileExists(name)) {
    file = LoadSave_ReadSaveFile(name, &length);
  } else if (LoadSave_BundleFileExists(name)) {
    file = LoadSave_ReadBundleFile(name, &length);
  }
  if (!file) return false;
  if (length > 0) {
    const int32_t from = std::min(std::max(sourceOffset, 0), length - 1);
    const int32_t count = size < 0 ? length - from : std::min(size, length - from);
    if (count > 0) {
      Buffer_CopyMemory(b, file, length, from, count, destinationOffset, b->type == buffer_grow,
                        b->type == buffer_wrap, false);
    }
  }
  KK_FREE(file);
  return true;
}

void IBuffer_Base64Encode(IBuffer* b, RValue* out, int32_t offset, int32_t size) {
  int32_t from = 0, count = 0;
  if (!UsedRange(b, offset, size, &from, &count)) {
    RValue_SetString(out, "");
    return;
  }
  const int64_t capacity = 4 * static_cast<int64_t>(count) / 3 + 4;
  auto* text = static_cast<char*>(KK_MALLOC(static_cast<size_t>(capacity)));
  Base64_Encode(b->data + from, count, text, static_cast<int32_t>(std::min<int64_t>(capacity, INT32_MAX)));
  RValue_SetString(out, text);
  KK_FREE(text);
}

bool IBuffer_Base64Decode(IBuffer* b, const char* text, int32_t destinationOffset, int32_t size) {
  if (!text) return false;
  const int32_t n = Base64_DecodedSize(text);
  if (n <= 0) return false;
  auto* block = static_cast<uint8_t*>(KK_CALLOC(static_cast<size_t>(n)));
  Base64_Decode(text, n, block, false);
  Buffer_CopyMemory(b, block, n, 0, size, destinationOffset, b->type == buffer_grow || b->size == 0,
                    b->type == buffer_wrap, false);
  KK_FREE(block);
  return true;
}

void IBuffer_MD5(IBuffer* b, RValue* out, int32_t offset, int32_t size) {
  if (b->size == 0) return;
  Md5Hex digest;
  ForWholeRange(b, offset, size, [&](const uint8_t* p, int64_t n) { digest.Update(p, n); });
  Digest_SetHex(out, digest);
}

void IBuffer_SHA1(IBuffer* b, RValue* out, int32_t offset, int32_t size) {
  Sha1Hex digest;
  ForWholeRange(b, offset, size, [&](const uint8_t* p, int64_t n) { digest.Update(p, n); });
  Digest_SetHex(out, digest);
}

void IBuffer_CRC32(IBuffer* b, RValue* out, int32_t offset, int32_t size) {
  uint32_t crc = 0xFFFFFFFFu;
  ForWholeRange(b, offset, size, [&](const uint8_t* p, int64_t n) { crc = CRC32_Update(crc, p, n); });
  RValue_Release(out);
  RValue_ConstructFromReal(out, crc);
}

// ---- compression --------------------------------------------------------------

uint8_t* IBuffer_Compress(IBuffer* b, int32_t offset, int32_t size, int32_t* outLength) {
  int32_t from = 0, count = 0;
  if (!UsedRange(b, offset, size, &from, &count)) return nullptr;
  uLongf length = compressBound(static_cast<uLong>(count));
  auto* block = static_cast<uint8_t*>(KK_MALLOC(length));
  if (compress(block, &length, b->data + from, static_cast<uLong>(count)) != Z_OK || length > INT32_MAX) {
    KK_FREE(block);
    return nullptr;
  }
  block = static_cast<uint8_t*>(KK_REALLOC(block, length));
  *outLength = static_cast<int32_t>(length);
  return block;
}

int64_t& BufferIO_DecompressLimit() {
  static int64_t limit = int64_t{1} << 30;
  return limit;
}

namespace {

uint8_t* InflateFailed(z_stream* stream, uint8_t* block, int code, const char* message) {
  DebugConsole->Output("inflate failed with error:%d %s\n", code, message ? message : "");
  inflateEnd(stream);
  KK_FREE(block);
  return nullptr;
}

}  // namespace

uint8_t* IBuffer_Decompress(IBuffer* b, int32_t* outLength) {
  *outLength = 0;
  if (!b->data || b->usedSize <= 0) return nullptr;
  z_stream stream{};
  stream.next_in = b->data;
  stream.avail_in = static_cast<uInt>(b->usedSize);
  const int init = inflateInit(&stream);
  if (init != Z_OK) {
    DebugConsole->Output("inflateInit failed with error:%d\n", init);
    return nullptr;
  }
  // Output grows by a fixed step; the limit keeps a hostile stream from
  // taking all memory (and the length within a buffer's 32-bit size).
  const int64_t limit = std::min<int64_t>(BufferIO_DecompressLimit(), INT32_MAX);
  const int64_t step = std::max<int64_t>(2 * static_cast<int64_t>(b->usedSize), 8192);
  int64_t capacity = std::min(step, limit);
  auto* block = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(capacity)));
  stream.next_out = block;
  stream.avail_out = static_cast<uInt>(capacity);
  for (;;) {
    const int result = inflate(&stream, Z_NO_FLUSH);
    if (result == Z_STREAM_END) break;
    if (result != Z_OK) return InflateFailed(&stream, block, result, stream.msg);
    if (stream.avail_out != 0) continue;
    if (capacity >= limit)
      return InflateFailed(&stream, block, Z_MEM_ERROR, "output above the decompression limit");
    const int64_t done = capacity;
    capacity = std::min(capacity + step, limit);
    block = static_cast<uint8_t*>(KK_REALLOC(block, static_cast<size_t>(capacity)));
    stream.next_out = block + done;
    stream.avail_out = static_cast<uInt>(capacity - done);
  }
  *outLength = static_cast<int32_t>(stream.total_out);
  inflateEnd(&stream);
  return block;
}

// The archive layer's writing side: memory sources, adding and renaming
// entries, and writing an archive with changes into its output buffer.
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <ctime>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/zip/zip_archive.h"
#include "io/zip/zip_internal.h"

namespace {

struct MemorySource {
  const uint8_t* current;
  const uint8_t* start;
  const uint8_t* end;
  int64_t modified;
  bool freeData;
};

int64_t MemorySourceFn(void* user, void* memory, int64_t length, int32_t command) {
  auto* m = static_cast<MemorySource*>(user);
  switch (command) {
    case ZIPSRC_OPEN:
      m->current = m->start;
      return 0;
    case ZIPSRC_READ: {
      const int64_t left = m->end - m->current;
      const int64_t n = length < left ? length : left;
      if (n > 0) std::memcpy(memory, m->current, static_cast<size_t>(n));
      m->current += n > 0 ? n : 0;
      return n > 0 ? n : 0;
    }
    case ZIPSRC_CLOSE:
      return 0;
    case ZIPSRC_STAT: {
      if (length < static_cast<int64_t>(sizeof(ZipStat))) return -1;
      auto* st = static_cast<ZipStat*>(memory);
      st->name = nullptr;
      st->index = -1;
      st->crc = 0;
      st->modified = m->modified;
      st->size = static_cast<uint32_t>(m->end - m->start);
      st->compressedSize = 0xFFFFFFFFu;
      st->method = 0;
      st->encryption = 0;
      return sizeof(ZipStat);
    }
    case ZIPSRC_ERROR: {
      if (length < 8) return -1;
      auto* codes = static_cast<int32_t*>(memory);
      codes[0] = 0;
      codes[1] = 0;
      return 8;
    }
    case ZIPSRC_FREE:
      if (m->freeData) KK_FREE(const_cast<uint8_t*>(m->start));
      delete m;
      return 0;
    default:
      return -1;
  }
}

// The source's own error, or code 20 when it cannot tell one.
void SourceError(ZipSource* source, ZipError* error) {
  int32_t codes[2] = {0, 0};
  if (source->fn(source->user, codes, sizeof codes, ZIPSRC_ERROR) < 8 || codes[0] == 0) {
    Zip_SetError(error, ZIPERR_INTERNAL);
  } else {
    Zip_SetError(error, codes[0], codes[1]);
  }
}

// Header bytes gathered before they go to the buffer.
struct Bytes {
  uint8_t data[kZipCentralHeaderSize];
  int32_t length = 0;
  void U16(uint32_t v) {
    data[length++] = static_cast<uint8_t>(v);
    data[length++] = static_cast<uint8_t>(v >> 8);
  }
  void U32(uint32_t v) {
    U16(v & 0xFFFF);
    U16(v >> 16);
  }
  // The run both headers share, from the version needed to the extra
  // field's length.
  void SharedFields(const ZipDirEntry& e) {
    uint16_t dosTime = 0, dosDate = 0;
    Zip_TimeToDos(e.modified, &dosTime, &dosDate);
    U16(e.versionNeeded);
    U16(e.flags);
    U16(e.method);
    U16(dosTime);
    U16(dosDate);
    U32(e.crc);
    U32(e.compressedSize);
    U32(e.size);
    U16(e.nameLength);
    U16(e.extraLength);
  }
};

bool Put(IBuffer* out, const void* data, int32_t length) {
  if (length == 0) return true;
  // A grow buffer would otherwise be reallocated to the exact size on every
  // chunk; the archive grows by half again instead.
  const int64_t needed = static_cast<int64_t>(out->position) + length;
  if (out->type == buffer_grow && needed > out->size) {
    const int64_t grown = std::max<int64_t>(needed, out->size + out->size / 2 + kZipChunk);
    if (needed > INT32_MAX) return false;
    out->Resize(static_cast<int32_t>(std::min<int64_t>(grown, INT32_MAX)));
  }
  return out->Write(data, 1, length) == length;
}

bool WriteLocalHeader(IBuffer* out, const ZipDirEntry& e) {
  Bytes b;
  b.U32(kZipLocalSignature);
  b.SharedFields(e);
  return Put(out, b.data, b.length) && Put(out, e.name, e.nameLength) && Put(out, e.extra, e.extraLength);
}

bool WriteCentralHeader(IBuffer* out, const ZipDirEntry& e) {
  Bytes b;
  b.U32(kZipCentralSignature);
  b.U16(e.versionMadeBy);
  b.SharedFields(e);
  b.U16(e.commentLength);
  b.U16(e.diskStart);
  b.U16(e.internalAttributes);
  b.U32(e.externalAttributes);
  b.U32(e.localOffset);
  return Put(out, b.data, b.length) && Put(out, e.name, e.nameLength) && Put(out, e.extra, e.extraLength) &&
         Put(out, e.comment, e.commentLength);
}

// Deflates the source into out (raw deflate, level 9), filling the sizes
// and CRC of e.
bool DeflateSource(ZipSource* source, IBuffer* out, ZipDirEntry* e, ZipError* error) {
  z_stream s{};
  if (deflateInit2(&s, 9, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK) {
    Zip_SetError(error, ZIPERR_ZLIB);
    return false;
  }
  auto* input = static_cast<uint8_t*>(KK_MALLOC(kZipChunk));
  auto* output = static_cast<uint8_t*>(KK_MALLOC(kZipChunk));
  uint32_t crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  uint64_t in = 0, compressed = 0;
  bool ok = true, finished = false;
  while (ok && !finished) {
    const int64_t got = source->fn(source->user, input, kZipChunk, ZIPSRC_READ);
    if (got < 0) {
      SourceError(source, error);
      ok = false;
      break;
    }
    crc = static_cast<uint32_t>(crc32(crc, input, static_cast<uInt>(got)));
    in += static_cast<uint64_t>(got);
    s.next_in = input;
    s.avail_in = static_cast<uInt>(got);
    const int flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      s.next_out = output;
      s.avail_out = kZipChunk;
      const int result = deflate(&s, flush);
      if (result == Z_STREAM_ERROR) {
        Zip_SetError(error, ZIPERR_ZLIB, result);
        ok = false;
        break;
      }
      const int32_t produced = kZipChunk - static_cast<int32_t>(s.avail_out);
      if (!Put(out, output, produced)) {
        Zip_SetError(error, ZIPERR_WRITE);
        ok = false;
        break;
      }
      compressed += static_cast<uint64_t>(produced);
      finished = result == Z_STREAM_END;
    } while (s.avail_out == 0 && !finished);
  }
  deflateEnd(&s);
  KK_FREE(input);
  KK_FREE(output);
  if (!ok) return false;
  if (in > UINT32_MAX || compressed > UINT32_MAX) {
    Zip_SetError(error, ZIPERR_INVALID_ARG);
    return false;
  }
  e->method = 8;
  e->crc = crc;
  e->size = static_cast<uint32_t>(in);
  e->compressedSize = static_cast<uint32_t>(compressed);
  return true;
}

// Copies data that the source gives already compressed.
bool CopySource(ZipSource* source, IBuffer* out, ZipDirEntry* e, const ZipStat& st, ZipError* error) {
  auto* chunk = static_cast<uint8_t*>(KK_MALLOC(kZipChunk));
  uint64_t copied = 0;
  bool ok = true;
  for (;;) {
    const int64_t got = source->fn(source->user, chunk, kZipChunk, ZIPSRC_READ);
    if (got < 0) {
      SourceError(source, error);
      ok = false;
      break;
    }
    if (got == 0) break;
    if (!Put(out, chunk, static_cast<int32_t>(got))) {
      Zip_SetError(error, ZIPERR_WRITE);
      ok = false;
      break;
    }
    copied += static_cast<uint64_t>(got);
  }
  KK_FREE(chunk);
  e->method = st.method;
  e->crc = st.crc;
  e->size = st.size;
  e->compressedSize = static_cast<uint32_t>(copied);
  return ok;
}

// The data of an entry with a source, its local header at the buffer's
// position; e holds the name and comment and receives the rest.
bool WriteEntryData(ZipSource* source, IBuffer* out, ZipDirEntry* e, ZipError* error) {
  ZipStat st{};
  if (source->fn(source->user, &st, sizeof st, ZIPSRC_STAT) < static_cast<int64_t>(sizeof st) ||
      source->fn(source->user, nullptr, 0, ZIPSRC_OPEN) < 0) {
    SourceError(source, error);
    return false;
  }
  e->modified = st.modified;
  const int32_t headerAt = out->position;
  if (!WriteLocalHeader(out, *e)) {
    Zip_SetError(error, ZIPERR_WRITE);
    return false;
  }
  const bool ok =
      st.method == 0 ? DeflateSource(source, out, e, error) : CopySource(source, out, e, st, error);
  if (!ok) return false;
  if (source->fn(source->user, nullptr, 0, ZIPSRC_CLOSE) < 0) {
    SourceError(source, error);
    return false;
  }
  const int32_t dataEnd = out->position;
  out->Seek(0, headerAt);
  const bool rewritten = WriteLocalHeader(out, *e);
  out->Seek(0, dataEnd);
  if (!rewritten) Zip_SetError(error, ZIPERR_WRITE);
  return rewritten;
}

void SetBytes(uint8_t** field, uint16_t* length, const uint8_t* bytes, int32_t count) {
  *length = static_cast<uint16_t>(count > 0 ? count : 0);
  *field = nullptr;
  if (*length == 0) return;
  *field = static_cast<uint8_t*>(KK_MALLOC(*length));
  std::memcpy(*field, bytes, *length);
}

}  // namespace

ZipSource* ZipSource_FromMemory(ZipArchive* archive, const void* data, int64_t length, bool freeData) {
  if (length < 0 || (!data && length > 0)) {
    if (archive) Zip_SetError(&archive->error, ZIPERR_INVALID_ARG);
    return nullptr;
  }
  auto* m = new MemorySource();
  m->start = m->current = static_cast<const uint8_t*>(data);
  m->end = m->start + length;
  m->modified = static_cast<int64_t>(time(nullptr));
  m->freeData = freeData;
  auto* source = new ZipSource();
  source->fn = MemorySourceFn;
  source->user = m;
  return source;
}

void ZipSource_Free(ZipSource* source) {
  if (!source) return;
  source->fn(source->user, nullptr, 0, ZIPSRC_FREE);
  delete source;
}

int32_t ZipArchive_Rename(ZipArchive* a, int32_t index, const char* name) {
  if (index < 0 || index >= a->entryCount || !name) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  const ZipError saved = a->error;
  const int32_t found = ZipArchive_Locate(a, name, false);
  if (found >= 0 && found != index) {
    Zip_SetError(&a->error, ZIPERR_FILE_EXISTS);
    return -1;
  }
  a->error = saved;
  if (found == index) return 0;
  ZipEntry& e = a->entries[index];
  KK_FREE(e.changedName);
  e.changedName = String_Dup(name);
  if (e.state == ZIPENTRY_UNCHANGED) e.state = ZIPENTRY_RENAMED;
  return 0;
}

int32_t ZipArchive_Replace(ZipArchive* a, int32_t index, const char* name, ZipSource* source) {
  if (!source || index < -1 || index >= a->entryCount) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  const bool appended = index < 0;
  if (appended) {
    if (a->entryCount == a->entryCapacity) {
      a->entryCapacity += 16;
      auto* grown = new ZipEntry[static_cast<size_t>(a->entryCapacity)];
      for (int32_t i = 0; i < a->entryCount; ++i) grown[i] = a->entries[i];
      delete[] a->entries;
      a->entries = grown;
    }
    index = a->entryCount++;
    a->entries[index] = ZipEntry();
  }
  if (ZipArchive_Rename(a, index, name) != 0) {
    if (appended) --a->entryCount;
    return -1;
  }
  ZipEntry& e = a->entries[index];
  if (e.source) ZipSource_Free(e.source);
  const bool inDirectory = a->centralDir && index < a->centralDir->count;
  e.state = inDirectory ? ZIPENTRY_REPLACED : ZIPENTRY_ADDED;
  e.source = source;
  return index;
}

int32_t ZipArchive_Add(ZipArchive* a, const char* name, ZipSource* source) {
  if (!name || !source) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  return ZipArchive_Replace(a, -1, name, source);
}

// Only what the runtime needs is written: entries with new data, unchanged
// entries' directory records and renames. Stored entries of an existing
// archive are not copied across (nothing rewrites such archives).
int32_t ZipArchive_WriteChanges(ZipArchive* a) {
  IBuffer* out = a->outputBuffer;
  int32_t survivors = 0;
  for (int32_t i = 0; i < a->entryCount; ++i) {
    if (a->entries[i].state != ZIPENTRY_DELETED) ++survivors;
  }
  ZipCentralDir dir;
  dir.entries = survivors > 0 ? new ZipDirEntry[static_cast<size_t>(survivors)] : nullptr;
  if (a->changedCommentLength >= 0) {
    SetBytes(&dir.comment, &dir.commentLength, a->changedComment, a->changedCommentLength);
  } else if (a->centralDir) {
    SetBytes(&dir.comment, &dir.commentLength, a->centralDir->comment, a->centralDir->commentLength);
  }
  bool ok = true;
  for (int32_t i = 0; i < a->entryCount && ok; ++i) {
    ZipEntry& entry = a->entries[i];
    if (entry.state == ZIPENTRY_DELETED) continue;
    ZipDirEntry& e = dir.entries[dir.count++];
    e.localOffset = static_cast<uint32_t>(out->position);
    if (entry.state == ZIPENTRY_REPLACED || entry.state == ZIPENTRY_ADDED) {
      e.versionNeeded = 20;
      const char* name = entry.changedName ? entry.changedName : "";
      const size_t length = std::strlen(name);
      e.nameLength = static_cast<uint16_t>(length > 0xFFFF ? 0xFFFF : length);
      e.name = static_cast<char*>(KK_MALLOC(e.nameLength + 1u));
      std::memcpy(e.name, name, e.nameLength);
      e.name[e.nameLength] = 0;
      if (entry.changedCommentLength >= 0) {
        SetBytes(&e.comment, &e.commentLength, entry.changedComment, entry.changedCommentLength);
      }
      ok = WriteEntryData(entry.source, out, &e, &a->error);
    } else {
      // Nothing in the runtime changes an archive that already has entries.
      Zip_SetError(&a->error, ZIPERR_INTERNAL);
      ok = false;
    }
  }
  if (ok) {
    dir.offset = static_cast<uint32_t>(out->position);
    for (int32_t i = 0; i < dir.count && ok; ++i) ok = WriteCentralHeader(out, dir.entries[i]);
    dir.size = static_cast<uint32_t>(out->position) - dir.offset;
    Bytes b;
    b.U32(kZipEndSignature);
    b.U16(0);
    b.U16(0);
    b.U16(static_cast<uint32_t>(dir.count));
    b.U16(static_cast<uint32_t>(dir.count));
    b.U32(dir.size);
    b.U32(dir.offset);
    b.U16(dir.commentLength);
    ok = ok && Put(out, b.data, b.length) && Put(out, dir.comment, dir.commentLength);
    if (!ok && a->error.zipCode == 0) Zip_SetError(&a->error, ZIPERR_WRITE);
  }
  for (int32_t i = 0; i < dir.count; ++i) ZipDirEntry_Release(&dir.entries[i]);
  delete[] dir.entries;
  KK_FREE(dir.comment);
  if (!ok) {
    ZipArchive_Release(a);
    return -1;
  }
  IBuffer* source = a->sourceBuffer;
  if (source) {
    source->Resize(0);
    source->usedSize = 0;
    out->Copy(0, out->usedSize, source, 0);
  }
  ZipArchive_Release(a);
  return 0;
}

// The archive layer's reading side: the end record, the central directory,
// names, lookup, stat and the entry readers.
#include "io/zip/zip_archive.h"

#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/buffers/load_save.h"
#include "io/zip/zip_internal.h"

struct ZipEntryReader {
  ZipArchive* archive = nullptr;
  ZipError error;
  int32_t flags = 0;
  int32_t method = 0;
  uint32_t dataPosition = 0;
  uint32_t bytesLeft = 0;
  uint32_t compressedLeft = 0;
  uint32_t crc = 0;
  uint32_t expectedCrc = 0;
  uint8_t* input = nullptr;
  z_stream* stream = nullptr;
};

namespace {

const char* const kTexts[kZipErrorCount] = {
    "No error",
    "Multi-disk zip archives not supported",
    "Renaming temporary file failed",
    "Closing zip archive failed",
    "Seek error",
    "Read error",
    "Write error",
    "CRC error",
    "Containing zip archive was closed",
    "No such file",
    "File already exists",
    "Can't open file",
    "Failure to create temporary file",
    "Zlib error",
    "Malloc failure",
    "Entry has been changed",
    "Compression method not supported",
    "Premature EOF",
    "Invalid argument",
    "Not a zip archive",
    "Internal error",
    "Zip archive inconsistent",
    "Can't remove file",
    "Entry has been deleted",
};

bool IsSystemCode(int32_t code) {
  switch (code) {
    case ZIPERR_RENAME_FAILED:
    case ZIPERR_CLOSE_FAILED:
    case ZIPERR_SEEK:
    case ZIPERR_READ:
    case ZIPERR_WRITE:
    case ZIPERR_CANT_OPEN:
    case ZIPERR_TEMP_FILE:
    case ZIPERR_REMOVE:
      return true;
    default:
      return false;
  }
}

// The largest comment, the fixed record and one byte: the tail that holds
// any end record.
constexpr int64_t kTailSize = 65535 + kZipEndRecordSize + 1;
// How many end records that describe different directories are weighed.
constexpr size_t kMostWeighedEndRecords = 16;

int64_t ArchiveLength(ZipArchive* a) {
  if (a->sourceBuffer) return a->sourceBuffer->usedSize;
  if (fseeko(a->file, 0, SEEK_END) != 0) return -1;
  return ftello(a->file);
}

// Reads up to count bytes at offset into out; the number read, or -1 with
// the error set (4 seek, 5 read).
int64_t ReadAt(ZipArchive* a, int64_t offset, void* out, int64_t count, ZipError* error) {
  if (count <= 0) return 0;
  if (a->sourceBuffer) {
    const int64_t used = a->sourceBuffer->usedSize;
    if (offset < 0 || offset >= used) return 0;
    const int64_t n = count < used - offset ? count : used - offset;
    std::memcpy(out, a->sourceBuffer->data + offset, static_cast<size_t>(n));
    return n;
  }
  if (!a->file) {
    Zip_SetError(error, ZIPERR_ARCHIVE_CLOSED);
    return -1;
  }
  if (fseeko(a->file, offset, SEEK_SET) != 0) {
    if (errno != EFBIG) {
      Zip_SetError(error, ZIPERR_SEEK, errno);
      return -1;
    }
  }
  const size_t n = fread(out, 1, static_cast<size_t>(count), a->file);
  if (n < static_cast<size_t>(count) && ferror(a->file)) {
    Zip_SetError(error, ZIPERR_READ, errno);
    clearerr(a->file);
    return -1;
  }
  return static_cast<int64_t>(n);
}

char* CopyName(const uint8_t* p, uint16_t length) {
  if (length == 0) return nullptr;
  auto* name = static_cast<char*>(KK_MALLOC(length + 1u));
  for (uint16_t i = 0; i < length; ++i) name[i] = p[i] == 0 ? ' ' : static_cast<char>(p[i]);
  name[length] = 0;
  return name;
}

uint8_t* CopyBytes(const uint8_t* p, uint16_t length) {
  if (length == 0) return nullptr;
  auto* bytes = static_cast<uint8_t*>(KK_MALLOC(length));
  std::memcpy(bytes, p, length);
  return bytes;
}

// One central header at p with `left` bytes allowed; the bytes it took, or 0.
int32_t ParseCentralHeader(const uint8_t* p, int64_t left, ZipDirEntry* e) {
  if (left < kZipCentralHeaderSize || Zip_U32(p) != kZipCentralSignature) return 0;
  const uint16_t nameLength = Zip_U16(p + 28), extraLength = Zip_U16(p + 30), commentLength = Zip_U16(p + 32);
  const int32_t total = kZipCentralHeaderSize + nameLength + extraLength + commentLength;
  if (total > left) return 0;
  e->versionMadeBy = Zip_U16(p + 4);
  e->versionNeeded = Zip_U16(p + 6);
  e->flags = Zip_U16(p + 8);
  e->method = Zip_U16(p + 10);
  e->modified = Zip_DosToTime(Zip_U16(p + 12), Zip_U16(p + 14));
  e->crc = Zip_U32(p + 16);
  e->compressedSize = Zip_U32(p + 20);
  e->size = Zip_U32(p + 24);
  e->nameLength = nameLength;
  e->extraLength = extraLength;
  e->commentLength = commentLength;
  e->diskStart = Zip_U16(p + 34);
  e->internalAttributes = Zip_U16(p + 36);
  e->externalAttributes = Zip_U32(p + 38);
  e->localOffset = Zip_U32(p + 42);
  const uint8_t* q = p + kZipCentralHeaderSize;
  e->name = CopyName(q, nameLength);
  e->extra = CopyBytes(q + nameLength, extraLength);
  e->comment = CopyBytes(q + nameLength + extraLength, commentLength);
  return total;
}

// The local header at offset, parsed; false with the error set (19 when it
// does not fit or has the wrong signature).
bool ReadLocalHeader(ZipArchive* a, uint32_t offset, ZipDirEntry* e, ZipError* error) {
  uint8_t fixed[kZipLocalHeaderSize];
  const int64_t n = ReadAt(a, offset, fixed, kZipLocalHeaderSize, error);
  if (n < 0) return false;
  if (n < kZipLocalHeaderSize || Zip_U32(fixed) != kZipLocalSignature) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return false;
  }
  *e = ZipDirEntry();
  e->versionNeeded = Zip_U16(fixed + 4);
  e->flags = Zip_U16(fixed + 6);
  e->method = Zip_U16(fixed + 8);
  e->modified = Zip_DosToTime(Zip_U16(fixed + 10), Zip_U16(fixed + 12));
  e->crc = Zip_U32(fixed + 14);
  e->compressedSize = Zip_U32(fixed + 18);
  e->size = Zip_U32(fixed + 22);
  e->nameLength = Zip_U16(fixed + 26);
  e->extraLength = Zip_U16(fixed + 28);
  const int32_t rest = e->nameLength + e->extraLength;
  if (rest == 0) return true;
  auto* bytes = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(rest)));
  const int64_t got = ReadAt(a, static_cast<int64_t>(offset) + kZipLocalHeaderSize, bytes, rest, error);
  if (got != rest) {
    if (got >= 0) Zip_SetError(error, ZIPERR_NOT_ZIP);
    KK_FREE(bytes);
    return false;
  }
  e->name = CopyName(bytes, e->nameLength);
  e->extra = CopyBytes(bytes + e->nameLength, e->extraLength);
  KK_FREE(bytes);
  return true;
}

// What an end record says of its directory: where its bytes lie in the
// archive, how many and how many entries. Two records that say the same
// describe the same directory and weigh the same.
struct EndRecordKey {
  int64_t at;
  uint32_t size;
  int32_t count;
  bool operator<(const EndRecordKey& o) const {
    if (at != o.at) return at < o.at;
    if (size != o.size) return size < o.size;
    return count < o.count;
  }
};

// The checks of an end record candidate at p of the tail block (which
// starts at blockStart in the archive) that need no further read; false
// with the error set.
bool CheckEndRecord(const uint8_t* block, int64_t blockLength, int64_t blockStart, int64_t p,
                    int64_t archiveLength, EndRecordKey* key, ZipError* error) {
  const int64_t available = blockLength - p - kZipEndRecordSize;
  const uint8_t* r = block + p;
  if (available < 0 || Zip_U32(r) != kZipEndSignature) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return false;
  }
  if (Zip_U16(r + 4) != 0 || Zip_U16(r + 6) != 0) {
    Zip_SetError(error, ZIPERR_MULTI_DISK);
    return false;
  }
  if (Zip_U16(r + 20) > available || Zip_U16(r + 8) != Zip_U16(r + 10)) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return false;
  }
  const uint32_t size = Zip_U32(r + 12), offset = Zip_U32(r + 16);
  int32_t count = Zip_U16(r + 10);
  // A 16-bit count that wrapped.
  if (count == 0 && size != 0) count = 65536;
  // A directory said to lie past the archive's end is a lie, wherever its
  // bytes are then taken from.
  if (static_cast<int64_t>(offset) + size > archiveLength) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return false;
  }
  *key = {size < p ? blockStart + p - size : offset, size, count};
  return true;
}

// The end record candidate at p of the tail block; null with the error set.
ZipCentralDir* ParseCandidate(ZipArchive* a, const uint8_t* block, int64_t blockLength, int64_t p,
                              ZipError* error) {
  EndRecordKey key{};
  const int64_t length = ArchiveLength(a);
  if (!CheckEndRecord(block, blockLength, length - blockLength, p, length, &key, error)) return nullptr;
  const uint8_t* r = block + p;
  const uint16_t commentLength = Zip_U16(r + 20);
  const uint32_t size = key.size, offset = Zip_U32(r + 16);
  const int32_t count = key.count;

  // The directory's bytes: straight from the tail when it lies there, ending
  // where the end record begins; otherwise read at the recorded offset.
  const uint8_t* bytes = nullptr;
  uint8_t* owned = nullptr;
  if (size < p) {
    bytes = r - size;
  } else {
    owned = static_cast<uint8_t*>(KK_MALLOC(size));
    const int64_t got = ReadAt(a, offset, owned, size, error);
    if (got != size) {
      if (got >= 0) Zip_SetError(error, a->file ? ZIPERR_READ : ZIPERR_NOT_ZIP);
      KK_FREE(owned);
      return nullptr;
    }
    bytes = owned;
  }

  auto* dir = new ZipCentralDir();
  dir->size = size;
  dir->offset = offset;
  dir->commentLength = commentLength;
  dir->comment = CopyBytes(r + kZipEndRecordSize, commentLength);
  // Never more entries than the directory's bytes could hold.
  if (static_cast<int64_t>(count) * kZipCentralHeaderSize > size) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    KK_FREE(owned);
    ZipCentralDir_Free(dir);
    return nullptr;
  }
  dir->entries = new ZipDirEntry[static_cast<size_t>(count)];
  int64_t left = size;
  const uint8_t* q = bytes;
  for (int32_t i = 0; i < count; ++i) {
    const int32_t used = ParseCentralHeader(q, left, &dir->entries[i]);
    if (used == 0) {
      Zip_SetError(error, ZIPERR_NOT_ZIP);
      dir->count = i;
      KK_FREE(owned);
      ZipCentralDir_Free(dir);
      return nullptr;
    }
    dir->count = i + 1;
    q += used;
    left -= used;
  }
  KK_FREE(owned);
  return dir;
}

bool SameName(const char* a, const char* b) {
  return a && b && std::strcmp(a, b) == 0;
}

// The consistency score of a parsed directory (max - min of the entries'
// extent), or -1 with the error set.
int64_t Score(ZipArchive* a, const ZipCentralDir* dir, ZipError* error) {
  if (dir->count == 0) return 0;
  int64_t min = INT64_MAX, max = 0;
  for (int32_t i = 0; i < dir->count; ++i) {
    const ZipDirEntry& e = dir->entries[i];
    if (e.localOffset < min) min = e.localOffset;
    const int64_t end =
        static_cast<int64_t>(e.localOffset) + e.compressedSize + e.nameLength + kZipLocalHeaderSize;
    if (end > max) max = end;
  }
  if (dir->offset < min || dir->offset < max) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return -1;
  }
  for (int32_t i = 0; i < dir->count; ++i) {
    const ZipDirEntry& c = dir->entries[i];
    ZipDirEntry l;
    if (!ReadLocalHeader(a, c.localOffset, &l, error)) return -1;
    bool same = l.versionNeeded == c.versionNeeded && l.method == c.method && l.modified == c.modified &&
                l.nameLength == c.nameLength && SameName(l.name, c.name);
    if (l.flags & 8) {
      same = same && l.crc == 0 && l.compressedSize == 0 && l.size == 0;
    } else {
      same = same && l.crc == c.crc && l.compressedSize == c.compressedSize && l.size == c.size;
    }
    ZipDirEntry_Release(&l);
    if (!same) {
      Zip_SetError(error, ZIPERR_INCONSISTENT);
      return -1;
    }
  }
  return max - min;
}

ZipCentralDir* FindCentralDir(ZipArchive* a, int64_t length, ZipError* error) {
  const int64_t tail = length < kTailSize ? length : kTailSize;
  auto* block = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(tail)));
  const int64_t got = ReadAt(a, length - tail, block, tail, error);
  if (got != tail) {
    if (got >= 0) Zip_SetError(error, ZIPERR_READ);
    KK_FREE(block);
    return nullptr;
  }
  Zip_SetError(error, ZIPERR_NOT_ZIP);
  // Weighing a candidate reads its whole directory and every local header
  // it names, so a tail stuffed with records must not weigh them all: a
  // record that says what an earlier one said is the same directory (and
  // could only tie, which keeps the earlier), and of the rest only the last
  // few, nearest the end where the true record lies, are weighed.
  // A directory is weighed at its first record and ranked by its last.
  std::map<EndRecordKey, std::pair<int64_t, int64_t>> seen;
  for (int64_t p = 0; p + kZipEndRecordSize <= tail; ++p) {
    if (block[p] != 'P' || Zip_U32(block + p) != kZipEndSignature) continue;
    EndRecordKey key{};
    if (!CheckEndRecord(block, tail, length - tail, p, length, &key, error)) continue;
    auto [at, added] = seen.try_emplace(key, p, p);
    if (!added) at->second.second = p;
  }
  std::vector<std::pair<int64_t, int64_t>> ranked;  // (last, first)
  for (const auto& entry : seen) ranked.emplace_back(entry.second.second, entry.second.first);
  std::sort(ranked.begin(), ranked.end());
  if (ranked.size() > kMostWeighedEndRecords)
    ranked.erase(ranked.begin(), ranked.end() - kMostWeighedEndRecords);
  std::vector<int64_t> candidates;
  for (const auto& r : ranked) candidates.push_back(r.second);
  std::sort(candidates.begin(), candidates.end());
  ZipCentralDir* best = nullptr;
  int64_t bestScore = 0;
  bool scored = false;
  for (const int64_t p : candidates) {
    ZipCentralDir* dir = ParseCandidate(a, block, tail, p, error);
    if (!dir) continue;
    if (!best) {
      best = dir;
      bestScore = 0;
      continue;
    }
    if (bestScore <= 0) {
      bestScore = Score(a, best, error);
      scored = true;
    }
    const int64_t score = Score(a, dir, error);
    if (score > bestScore) {
      ZipCentralDir_Free(best);
      best = dir;
      bestScore = score;
    } else {
      ZipCentralDir_Free(dir);
    }
  }
  KK_FREE(block);
  // A lone candidate is checked too: local headers that disagree with the
  // directory make the archive inconsistent, not silently misread.
  if (best && !scored) bestScore = Score(a, best, error);
  if (best && bestScore >= 0) {
    Zip_SetError(error, ZIPERR_NONE);
    return best;
  }
  ZipCentralDir_Free(best);
  return nullptr;
}

ZipArchive* NewArchive(const char* name) {
  auto* a = new ZipArchive();
  a->name = String_Dup(name);
  return a;
}

void AdoptDirectory(ZipArchive* a, ZipCentralDir* dir) {
  a->centralDir = dir;
  a->entryCount = dir->count;
  a->entryCapacity = dir->count;
  a->entries = dir->count > 0 ? new ZipEntry[static_cast<size_t>(dir->count)] : nullptr;
  a->changedFlags = a->flags;
}

ZipArchive* Fail(int32_t* errorOut, int32_t code) {
  if (errorOut) *errorOut = code;
  return nullptr;
}

// The opened archive with its directory; an archive of length 0 is new and
// empty. Releases the archive on failure.
ZipArchive* LoadDirectory(ZipArchive* a, int64_t length, int32_t* errorOut) {
  if (length < 0) {
    ZipArchive_Release(a);
    return Fail(errorOut, ZIPERR_SEEK);
  }
  if (length > 0) {
    ZipError error;
    ZipCentralDir* dir = FindCentralDir(a, length, &error);
    if (!dir) {
      ZipArchive_Release(a);
      return Fail(errorOut, error.zipCode);
    }
    AdoptDirectory(a, dir);
  }
  if (errorOut) *errorOut = 0;
  return a;
}

bool NameMatches(const char* a, const char* b, bool ignoreCase) {
  if (!ignoreCase) return std::strcmp(a, b) == 0;
  for (;; ++a, ++b) {
    unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
    if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
    if (x != y) return false;
    if (x == 0) return true;
  }
}

// The archive offset of an entry's data: its local header's name and extra field
// follow the fixed part. 0 with the error set on failure.
uint32_t DataOffset(ZipArchive* a, int32_t index, ZipError* error) {
  const ZipDirEntry& c = a->centralDir->entries[index];
  uint8_t fixed[kZipLocalHeaderSize];
  if (ReadAt(a, c.localOffset, fixed, kZipLocalHeaderSize, error) != kZipLocalHeaderSize ||
      Zip_U32(fixed) != kZipLocalSignature) {
    if (error->zipCode == 0) Zip_SetError(error, ZIPERR_NOT_ZIP);
    return 0;
  }
  const int64_t offset =
      static_cast<int64_t>(c.localOffset) + kZipLocalHeaderSize + Zip_U16(fixed + 26) + Zip_U16(fixed + 28);
  if (offset > UINT32_MAX) {
    Zip_SetError(error, ZIPERR_NOT_ZIP);
    return 0;
  }
  return static_cast<uint32_t>(offset);
}

// Compressed bytes into destination: the count, 0 when nothing is left to
// give, or -1 with the reader's error set.
int32_t ZipEntry_FillBuffer(ZipEntryReader* r, uint8_t* destination, uint32_t length) {
  if (r->error.zipCode != 0) return -1;
  if ((r->flags & kZipReaderEnd) || r->compressedLeft == 0 || length == 0) return 0;
  if (!r->archive) {
    Zip_SetError(&r->error, ZIPERR_ARCHIVE_CLOSED);
    return -1;
  }
  const uint32_t want = length < r->compressedLeft ? length : r->compressedLeft;
  const int64_t got = ReadAt(r->archive, r->dataPosition, destination, want, &r->error);
  if (got < 0) return -1;
  if (got == 0) {
    Zip_SetError(&r->error, ZIPERR_PREMATURE_EOF);
    return -1;
  }
  r->dataPosition += static_cast<uint32_t>(got);
  r->compressedLeft -= static_cast<uint32_t>(got);
  return static_cast<int32_t>(got);
}

void FreeReader(ZipEntryReader* r) {
  if (r->stream) {
    inflateEnd(r->stream);
    delete r->stream;
  }
  KK_FREE(r->input);
  delete r;
}

void DetachReader(ZipArchive* a, ZipEntryReader* r) {
  for (int32_t i = 0; i < a->readerCount; ++i) {
    if (a->readers[i] != r) continue;
    a->readers[i] = a->readers[--a->readerCount];
    return;
  }
}

}  // namespace

const char* ZipError_Text(int32_t code) {
  return code >= 0 && code < kZipErrorCount ? kTexts[code] : "Unknown error";
}

void ZipError_Get(const ZipError& error, int32_t* zipCode, int32_t* systemCode) {
  if (zipCode) *zipCode = error.zipCode;
  if (systemCode) {
    *systemCode = IsSystemCode(error.zipCode) || error.zipCode == ZIPERR_ZLIB ? error.systemCode : 0;
  }
}

void ZipDirEntry_Release(ZipDirEntry* e) {
  KK_FREE(e->name);
  KK_FREE(e->extra);
  KK_FREE(e->comment);
  e->name = nullptr;
  e->extra = e->comment = nullptr;
}

void ZipCentralDir_Free(ZipCentralDir* dir) {
  if (!dir) return;
  for (int32_t i = 0; i < dir->count; ++i) ZipDirEntry_Release(&dir->entries[i]);
  delete[] dir->entries;
  KK_FREE(dir->comment);
  delete dir;
}

int64_t Zip_DosToTime(uint16_t dosTime, uint16_t dosDate) {
  struct tm t {};
  t.tm_year = (dosDate >> 9) + 1980 - 1900;
  t.tm_mon = ((dosDate >> 5) & 15) - 1;
  t.tm_mday = dosDate & 31;
  t.tm_hour = dosTime >> 11;
  t.tm_min = (dosTime >> 5) & 63;
  t.tm_sec = (dosTime & 31) * 2;
  t.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&t));
}

void Zip_TimeToDos(int64_t seconds, uint16_t* dosTime, uint16_t* dosDate) {
  const time_t when = static_cast<time_t>(seconds);
  struct tm t {};
  localtime_r(&when, &t);
  *dosTime = static_cast<uint16_t>((t.tm_hour * 64 + t.tm_min) * 32 + t.tm_sec / 2);
  *dosDate = static_cast<uint16_t>((t.tm_mday + t.tm_mon * 32 + t.tm_year * 512 + 24608) & 0xFFFF);
}

ZipArchive* ZipArchive_Open(const char* path, int32_t* errorOut) {
  if (!path) return Fail(errorOut, ZIPERR_INVALID_ARG);
  struct stat status {};
  if (stat(path, &status) != 0) return Fail(errorOut, ZIPERR_CANT_OPEN);
  FILE* file = LoadSave_fopenUTF8(path, "rb");
  if (!file) return Fail(errorOut, ZIPERR_CANT_OPEN);
  ZipArchive* a = NewArchive(path);
  a->file = file;
  return LoadDirectory(a, ArchiveLength(a), errorOut);
}

ZipArchive* ZipArchive_OpenBuffer(IBuffer* source, IBuffer* output, int32_t* errorOut) {
  if (!source) return Fail(errorOut, ZIPERR_INVALID_ARG);
  ZipArchive* a = NewArchive("buff");
  a->sourceBuffer = source;
  a->outputBuffer = output;
  return LoadDirectory(a, source->usedSize, errorOut);
}

int32_t ZipArchive_GetEntryCount(const ZipArchive* archive) {
  return archive ? archive->entryCount : -1;
}

const char* ZipArchive_GetName(ZipArchive* a, int32_t index, bool storedOnly) {
  if (index < 0 || index >= a->entryCount) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return nullptr;
  }
  if (!storedOnly) {
    const ZipEntry& e = a->entries[index];
    if (e.state == ZIPENTRY_DELETED) {
      Zip_SetError(&a->error, ZIPERR_DELETED);
      return nullptr;
    }
    if (e.changedName) return e.changedName;
  }
  if (!a->centralDir || index >= a->centralDir->count) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return nullptr;
  }
  return a->centralDir->entries[index].name;
}

int32_t ZipArchive_Locate(ZipArchive* a, const char* name, bool ignoreCase) {
  if (!name) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  const ZipError saved = a->error;
  for (int32_t i = 0; i < a->entryCount; ++i) {
    const char* entryName = ZipArchive_GetName(a, i, false);
    if (entryName && NameMatches(entryName, name, ignoreCase)) {
      a->error = saved;
      return i;
    }
  }
  Zip_SetError(&a->error, ZIPERR_NO_SUCH_FILE);
  return -1;
}

int32_t ZipArchive_StatIndex(ZipArchive* a, int32_t index, ZipStat* out) {
  if (index < 0 || index >= a->entryCount || !out) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  const ZipEntry& e = a->entries[index];
  if (e.state == ZIPENTRY_REPLACED || e.state == ZIPENTRY_ADDED) {
    if (!e.source || e.source->fn(e.source->user, out, sizeof(ZipStat), ZIPSRC_STAT) < 0) {
      Zip_SetError(&a->error, ZIPERR_ENTRY_CHANGED);
      return -1;
    }
    return 0;
  }
  const char* name = ZipArchive_GetName(a, index, false);
  if (!name && a->error.zipCode == ZIPERR_DELETED) return -1;
  if (!a->centralDir || index >= a->centralDir->count) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return -1;
  }
  const ZipDirEntry& c = a->centralDir->entries[index];
  out->name = name;
  out->index = index;
  out->crc = c.crc;
  out->modified = c.modified;
  out->size = c.size;
  out->compressedSize = c.compressedSize;
  out->method = c.method;
  out->encryption = !(c.flags & 1) ? 0 : (c.flags & 64) ? 0xFFFF : 1;
  return 0;
}

int32_t ZipArchive_Stat(ZipArchive* a, const char* name, bool ignoreCase, ZipStat* out) {
  const int32_t index = ZipArchive_Locate(a, name, ignoreCase);
  return index < 0 ? -1 : ZipArchive_StatIndex(a, index, out);
}

ZipEntryReader* ZipEntry_OpenIndex(ZipArchive* a, int32_t index) {
  if (index < 0 || index >= a->entryCount || !a->centralDir || index >= a->centralDir->count) {
    Zip_SetError(&a->error, ZIPERR_INVALID_ARG);
    return nullptr;
  }
  const int32_t state = a->entries[index].state;
  if (state == ZIPENTRY_REPLACED || state == ZIPENTRY_ADDED) {
    Zip_SetError(&a->error, ZIPERR_ENTRY_CHANGED);
    return nullptr;
  }
  const ZipDirEntry& c = a->centralDir->entries[index];
  auto* r = new ZipEntryReader();
  r->archive = a;
  r->method = c.method;
  if (c.method == 0) {
    r->flags = kZipReaderCheckCrc;
    r->bytesLeft = c.compressedSize;
  } else if (c.method == 8) {
    r->flags = kZipReaderCheckCrc | kZipReaderInflating;
    r->bytesLeft = c.size;
  } else {
    Zip_SetError(&a->error, ZIPERR_METHOD);
    delete r;
    return nullptr;
  }
  r->compressedLeft = c.compressedSize;
  r->expectedCrc = c.crc;
  r->crc = static_cast<uint32_t>(crc32(0, Z_NULL, 0));
  r->dataPosition = DataOffset(a, index, &a->error);
  if (r->dataPosition == 0) {
    delete r;
    return nullptr;
  }
  if (r->flags & kZipReaderInflating) {
    r->input = static_cast<uint8_t*>(KK_MALLOC(kZipChunk));
    const int32_t got = ZipEntry_FillBuffer(r, r->input, kZipChunk);
    if (got <= 0) {
      a->error = got < 0 ? r->error : ZipError{ZIPERR_INCONSISTENT, 0};
      FreeReader(r);
      return nullptr;
    }
    r->stream = new z_stream();
    r->stream->next_in = r->input;
    r->stream->avail_in = static_cast<uInt>(got);
    const int result = inflateInit2(r->stream, -MAX_WBITS);
    if (result != Z_OK) {
      delete r->stream;
      r->stream = nullptr;
      Zip_SetError(&a->error, ZIPERR_ZLIB, result);
      FreeReader(r);
      return nullptr;
    }
  }
  if (a->readerCount == a->readerCapacity) {
    a->readerCapacity += 10;
    auto** grown = new ZipEntryReader*[static_cast<size_t>(a->readerCapacity)];
    for (int32_t i = 0; i < a->readerCount; ++i) grown[i] = a->readers[i];
    delete[] a->readers;
    a->readers = grown;
  }
  a->readers[a->readerCount++] = r;
  return r;
}

ZipEntryReader* ZipEntry_Open(ZipArchive* a, const char* name, bool ignoreCase) {
  const int32_t index = ZipArchive_Locate(a, name, ignoreCase);
  return index < 0 ? nullptr : ZipEntry_OpenIndex(a, index);
}

int32_t ZipEntry_Read(ZipEntryReader* r, void* destination, int32_t length) {
  if (!r || r->error.zipCode != 0) return -1;
  if ((r->flags & kZipReaderEnd) || length <= 0) return 0;
  if (r->bytesLeft == 0) {
    r->flags |= kZipReaderEnd;
    if ((r->flags & kZipReaderCheckCrc) && r->crc != r->expectedCrc) {
      Zip_SetError(&r->error, ZIPERR_CRC);
      return -1;
    }
    return 0;
  }
  auto* out = static_cast<uint8_t*>(destination);
  // Never more than the stated size, whatever the data holds.
  const uint32_t want =
      static_cast<uint32_t>(length) < r->bytesLeft ? static_cast<uint32_t>(length) : r->bytesLeft;
  if (!(r->flags & kZipReaderInflating)) {
    const int32_t got = ZipEntry_FillBuffer(r, out, want);
    if (got <= 0) return got;
    r->crc = static_cast<uint32_t>(crc32(r->crc, out, static_cast<uInt>(got)));
    r->bytesLeft -= static_cast<uint32_t>(got);
    return got;
  }
  z_stream* s = r->stream;
  s->next_out = out;
  s->avail_out = want;
  for (;;) {
    const int result = inflate(s, Z_SYNC_FLUSH);
    const uint32_t produced = want - s->avail_out;
    if (result == Z_STREAM_END && produced == 0) {
      r->flags |= kZipReaderEnd;
      if (r->crc != r->expectedCrc) {
        Zip_SetError(&r->error, ZIPERR_CRC);
        return -1;
      }
      return 0;
    }
    if (result == Z_STREAM_END || ((result == Z_OK || result == Z_BUF_ERROR) && produced == want)) {
      r->crc = static_cast<uint32_t>(crc32(r->crc, out, produced));
      r->bytesLeft -= produced;
      return static_cast<int32_t>(produced);
    }
    if (result == Z_OK) continue;
    if (result == Z_BUF_ERROR && s->avail_in == 0) {
      const int32_t got = ZipEntry_FillBuffer(r, r->input, kZipChunk);
      if (got < 0) return -1;
      if (got == 0) {
        Zip_SetError(&r->error, ZIPERR_INCONSISTENT);
        return -1;
      }
      s->next_in = r->input;
      s->avail_in = static_cast<uInt>(got);
      continue;
    }
    Zip_SetError(&r->error, ZIPERR_ZLIB, result);
    return -1;
  }
}

int32_t ZipEntry_Close(ZipEntryReader* r) {
  if (!r) return ZIPERR_INVALID_ARG;
  int32_t code = r->error.zipCode;
  if (code == 0 && r->bytesLeft == 0 && (r->flags & kZipReaderCheckCrc) && r->crc != r->expectedCrc) {
    code = ZIPERR_CRC;
  }
  if (r->archive) DetachReader(r->archive, r);
  FreeReader(r);
  return code;
}

void ZipEntry_GetError(const ZipEntryReader* r, int32_t* zipCode, int32_t* systemCode) {
  ZipError_Get(r->error, zipCode, systemCode);
}

void ZipEntry_ReleaseChanges(ZipEntry* e) {
  if (e->source) ZipSource_Free(e->source);
  e->source = nullptr;
  KK_FREE(e->changedName);
  e->changedName = nullptr;
  KK_FREE(e->changedComment);
  e->changedComment = nullptr;
  e->changedCommentLength = -1;
}

void ZipArchive_Release(ZipArchive* a) {
  if (!a) return;
  for (int32_t i = 0; i < a->readerCount; ++i) {
    Zip_SetError(&a->readers[i]->error, ZIPERR_ARCHIVE_CLOSED);
    a->readers[i]->archive = nullptr;
  }
  delete[] a->readers;
  for (int32_t i = 0; i < a->entryCount; ++i) ZipEntry_ReleaseChanges(&a->entries[i]);
  delete[] a->entries;
  ZipCentralDir_Free(a->centralDir);
  KK_FREE(a->changedComment);
  if (a->file) fclose(a->file);
  String_Free(a->name);
  delete a;
}

bool ZipArchive_HasChanges(const ZipArchive* a) {
  if (a->changedCommentLength >= 0 || a->changedFlags != a->flags) return true;
  for (int32_t i = 0; i < a->entryCount; ++i) {
    if (a->entries[i].state != ZIPENTRY_UNCHANGED) return true;
  }
  return false;
}

int32_t ZipArchive_Close(ZipArchive* a) {
  if (!a) return -1;
  if (ZipArchive_HasChanges(a) && a->outputBuffer) return ZipArchive_WriteChanges(a);
  ZipArchive_Release(a);
  return 0;
}

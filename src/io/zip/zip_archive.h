#pragma once
// The runtime's ZIP archive layer: opening an archive from a file or from a
// buffer, finding and describing its entries, reading their data (stored or
// deflated, CRC checked), and writing a new archive of memory sources into a
// buffer. Sizes and offsets are 32-bit and counts 16-bit as stored (no
// ZIP64). Nothing here prints or raises script errors: every failure leaves
// a code on the archive or the reader and callers report it in their words.
//
// The layer keeps no global state and takes no lock; an archive and its
// readers belong to one thread at a time.
#include <cstdint>
#include <cstdio>

class IBuffer;

enum ZipErrorCode : int32_t {
  ZIPERR_NONE = 0,
  ZIPERR_MULTI_DISK = 1,
  ZIPERR_RENAME_FAILED = 2,
  ZIPERR_CLOSE_FAILED = 3,
  ZIPERR_SEEK = 4,
  ZIPERR_READ = 5,
  ZIPERR_WRITE = 6,
  ZIPERR_CRC = 7,
  ZIPERR_ARCHIVE_CLOSED = 8,
  ZIPERR_NO_SUCH_FILE = 9,
  ZIPERR_FILE_EXISTS = 10,
  ZIPERR_CANT_OPEN = 11,
  ZIPERR_TEMP_FILE = 12,
  ZIPERR_ZLIB = 13,
  ZIPERR_MALLOC = 14,
  ZIPERR_ENTRY_CHANGED = 15,
  ZIPERR_METHOD = 16,
  ZIPERR_PREMATURE_EOF = 17,
  ZIPERR_INVALID_ARG = 18,
  ZIPERR_NOT_ZIP = 19,
  ZIPERR_INTERNAL = 20,
  ZIPERR_INCONSISTENT = 21,
  ZIPERR_REMOVE = 22,
  ZIPERR_DELETED = 23,
};
constexpr int32_t kZipErrorCount = 24;

// The layer's text for a code ("Unknown error" outside the table).
const char* ZipError_Text(int32_t code);

struct ZipError {
  int32_t zipCode = 0;
  int32_t systemCode = 0;  // errno for system-type codes, zlib's code for 13
};
// Copies an error out; the system code only for system and zlib codes.
void ZipError_Get(const ZipError& error, int32_t* zipCode, int32_t* systemCode);

// A parsed central directory header or local header.
struct ZipDirEntry {
  uint16_t versionMadeBy = 0;
  uint16_t versionNeeded = 0;
  uint16_t flags = 0;
  uint16_t method = 0;
  int64_t modified = 0;  // seconds since 1970 (DOS date and time taken as local time)
  uint32_t crc = 0;
  uint32_t compressedSize = 0;
  uint32_t size = 0;
  char* name = nullptr;  // NUL-terminated, or null for a name of length 0
  uint16_t nameLength = 0;
  uint8_t* extra = nullptr;
  uint16_t extraLength = 0;
  uint8_t* comment = nullptr;
  uint16_t commentLength = 0;
  uint16_t diskStart = 0;
  uint16_t internalAttributes = 0;
  uint32_t externalAttributes = 0;
  uint32_t localOffset = 0;
};
void ZipDirEntry_Release(ZipDirEntry* entry);

struct ZipCentralDir {
  ZipDirEntry* entries = nullptr;
  int32_t count = 0;
  uint32_t size = 0;
  uint32_t offset = 0;
  uint8_t* comment = nullptr;
  uint16_t commentLength = 0;
};
void ZipCentralDir_Free(ZipCentralDir* dir);

// Described entry; its size (40 bytes) is part of the source protocol.
struct ZipStat {
  const char* name;
  int32_t index;
  uint32_t crc;
  int64_t modified;
  uint32_t size;
  uint32_t compressedSize;
  uint16_t method;
  uint16_t encryption;  // 0 none, 1 traditional, 0xFFFF unrecognised strong encryption
};
static_assert(sizeof(ZipStat) == 40, "the stat record is 40 bytes");

// Data sources: commands and the routine that answers them (-1: failure).
enum ZipSourceCommand : int32_t {
  ZIPSRC_OPEN = 0,
  ZIPSRC_READ = 1,
  ZIPSRC_CLOSE = 2,
  ZIPSRC_STAT = 3,
  ZIPSRC_ERROR = 4,
  ZIPSRC_FREE = 5,
};
using ZipSourceFn = int64_t (*)(void* user, void* memory, int64_t length, int32_t command);
struct ZipSource {
  ZipSourceFn fn = nullptr;
  void* user = nullptr;
};

enum ZipEntryState : int32_t {
  ZIPENTRY_UNCHANGED = 0,
  ZIPENTRY_DELETED = 1,
  ZIPENTRY_REPLACED = 2,
  ZIPENTRY_ADDED = 3,
  ZIPENTRY_RENAMED = 4,
};

struct ZipEntry {
  int32_t state = ZIPENTRY_UNCHANGED;
  ZipSource* source = nullptr;
  char* changedName = nullptr;
  uint8_t* changedComment = nullptr;
  int32_t changedCommentLength = -1;
};

struct ZipEntryReader;

struct ZipArchive {
  char* name = nullptr;
  FILE* file = nullptr;
  IBuffer* sourceBuffer = nullptr;
  IBuffer* outputBuffer = nullptr;
  ZipError error;
  int32_t flags = 0;
  int32_t changedFlags = 0;
  ZipCentralDir* centralDir = nullptr;
  uint8_t* changedComment = nullptr;
  int32_t changedCommentLength = -1;
  int32_t entryCount = 0;
  int32_t entryCapacity = 0;
  ZipEntry* entries = nullptr;
  int32_t readerCount = 0;
  int32_t readerCapacity = 0;
  ZipEntryReader** readers = nullptr;
};

// Reader flags.
constexpr int32_t kZipReaderEnd = 1;
constexpr int32_t kZipReaderInflating = 2;
constexpr int32_t kZipReaderCheckCrc = 4;

// ---- reading ---------------------------------------------------------------

// A path as given (callers resolve it first); errorOut receives the code.
ZipArchive* ZipArchive_Open(const char* path, int32_t* errorOut);
// Over the source buffer's used bytes; a new, empty archive when there are
// none. The archive does not own its buffers.
ZipArchive* ZipArchive_OpenBuffer(IBuffer* source, IBuffer* output, int32_t* errorOut);
int32_t ZipArchive_GetEntryCount(const ZipArchive* archive);
const char* ZipArchive_GetName(ZipArchive* archive, int32_t index, bool storedOnly);
int32_t ZipArchive_Locate(ZipArchive* archive, const char* name, bool ignoreCase);
int32_t ZipArchive_StatIndex(ZipArchive* archive, int32_t index, ZipStat* out);
int32_t ZipArchive_Stat(ZipArchive* archive, const char* name, bool ignoreCase, ZipStat* out);

ZipEntryReader* ZipEntry_OpenIndex(ZipArchive* archive, int32_t index);
ZipEntryReader* ZipEntry_Open(ZipArchive* archive, const char* name, bool ignoreCase);
// Bytes delivered, 0 at the end, -1 with the reader's error set.
int32_t ZipEntry_Read(ZipEntryReader* reader, void* destination, int32_t length);
// Frees the reader; its error code, or 7 when the whole entry was read and
// its CRC differs.
int32_t ZipEntry_Close(ZipEntryReader* reader);
void ZipEntry_GetError(const ZipEntryReader* reader, int32_t* zipCode, int32_t* systemCode);

// Releases the archive; an archive with changes over an output buffer is
// first written (see the writing side). 0, or -1 when writing failed.
int32_t ZipArchive_Close(ZipArchive* archive);

// ---- writing ---------------------------------------------------------------

// Over length bytes of data (freed with the source when freeData is set).
ZipSource* ZipSource_FromMemory(ZipArchive* archive, const void* data, int64_t length, bool freeData);
void ZipSource_Free(ZipSource* source);
int32_t ZipArchive_Add(ZipArchive* archive, const char* name, ZipSource* source);
int32_t ZipArchive_Replace(ZipArchive* archive, int32_t index, const char* name, ZipSource* source);
int32_t ZipArchive_Rename(ZipArchive* archive, int32_t index, const char* name);

// DOS date and time, both ways, as local time.
int64_t Zip_DosToTime(uint16_t dosTime, uint16_t dosDate);
void Zip_TimeToDos(int64_t seconds, uint16_t* dosTime, uint16_t* dosDate);

#pragma once
// The zip and unzip builtins' work, shared between their synchronous and
// asynchronous paths and visible to the tests.
#include <cstdint>

#include "io/zip/zip_async.h"

struct ZipArchive;

// Async reference counts the pipelines hold on buffers; lowering below 0
// prints "Decrementing buffer ref count to less than zero\n".
void Zip_RaiseBufferCount(int32_t buffer);
void Zip_LowerBufferCount(int32_t buffer);
// The report of a finished save request (each saved buffer's count is
// lowered); true when any file failed.
bool Zip_ReportSavedFiles(const ZipAsyncOutcome& outcome);
// A name that would leave the destination folder: empty, absolute, with a
// drive, or with a ".." part ('\' counting as '/').
bool Zip_UnsafeEntryName(const char* name);

// An entry read whole for extraction.
enum UnzipEntryResult : int32_t {
  UNZIP_ENTRY_SKIPPED = 0,  // no name or no stat: nothing to do
  UNZIP_ENTRY_EMPTY = 1,    // size 0 (folders, empty files): nothing written
  UNZIP_ENTRY_FAILED = 2,   // could not be read whole, too large or unsafe: nothing written
  UNZIP_ENTRY_READ = 3,     // block (memory manager) holds size bytes, path the output path
};
struct UnzipEntry {
  const char* name = nullptr;
  uint8_t* block = nullptr;
  uint32_t size = 0;
  char path[1024];
};
UnzipEntryResult Unzip_ReadEntry(ZipArchive* archive, int32_t index, const char* folder, UnzipEntry* out);

// Whether the entries' stated sizes (an upper bound of what extraction
// writes) fit the free space where the folder lies; when they do not, a
// console line says so and nothing is to be extracted.
bool Unzip_FitsFreeSpace(ZipArchive* archive, const char* archivePath, const char* folder);

// zip_unzip: the entry count, 0 when the archive cannot be opened or its
// files would not fit.
int32_t Unzip_ToFolder(const char* archivePath, const char* folder);
// zip_unzip_async: the archive load's request id, or -1.
int32_t Unzip_StartAsync(const char* archivePath, const char* folder);

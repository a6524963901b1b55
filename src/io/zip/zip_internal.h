#pragma once
// What the reading and writing halves of the archive layer share.
#include <cstdint>

#include "io/zip/zip_archive.h"

inline void Zip_SetError(ZipError* error, int32_t zipCode, int32_t systemCode = 0) {
  error->zipCode = zipCode;
  error->systemCode = systemCode;
}

// Frees the archive record, its central directory, entries and readers
// (a reader still open is detached with code 8); closes the file.
void ZipArchive_Release(ZipArchive* archive);
// Frees an entry's new data, changed name and changed comment.
void ZipEntry_ReleaseChanges(ZipEntry* entry);
// True when any entry or the comment was changed.
bool ZipArchive_HasChanges(const ZipArchive* archive);
// Writes the changed archive into its output buffer (then into the source).
int32_t ZipArchive_WriteChanges(ZipArchive* archive);

// Little-endian field access.
inline uint16_t Zip_U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
inline uint32_t Zip_U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

constexpr uint32_t kZipLocalSignature = 0x04034b50;
constexpr uint32_t kZipCentralSignature = 0x02014b50;
constexpr uint32_t kZipEndSignature = 0x06054b50;
constexpr int32_t kZipLocalHeaderSize = 30;
constexpr int32_t kZipCentralHeaderSize = 46;
constexpr int32_t kZipEndRecordSize = 22;
constexpr int32_t kZipChunk = 8192;

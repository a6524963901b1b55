#pragma once
// Archives made byte by byte for the zip tests, so that a test can state
// exactly which record lies. Build() lays out the local records, the central
// directory and the end record, and remembers where each one starts.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

struct ZipFixtureEntry {
  std::string name;
  std::string data;
  uint16_t method = 8;                 // 0 stored, 8 deflated; anything else is stored as given
  uint16_t flags = 0;                  // bit 3: sizes and CRC in a data descriptor
  int64_t centralSize = -1;            // stated sizes when they must lie
  int64_t centralCompressedSize = -1;  // (both headers)
  uint32_t crcXor = 0;                 // applied to the stated CRC
};

struct ZipFixture {
  std::string bytes;
  std::vector<uint32_t> localOffsets, dataOffsets, centralOffsets;
  uint32_t centralOffset = 0, centralSize = 0, endOffset = 0;

  static void U16(std::string& s, uint32_t v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
  }
  static void U32(std::string& s, uint32_t v) {
    U16(s, v & 0xFFFF);
    U16(s, v >> 16);
  }
  void Put16(uint32_t at, uint32_t v) {
    bytes[at] = static_cast<char>(v & 0xFF);
    bytes[at + 1] = static_cast<char>((v >> 8) & 0xFF);
  }
  void Put32(uint32_t at, uint32_t v) {
    Put16(at, v & 0xFFFF);
    Put16(at + 2, v >> 16);
  }

  static std::string Deflate(const std::string& data) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()) + 16, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
  }

  // The DOS time 2024-05-06 07:08:10 of every entry.
  static constexpr uint16_t kTime = (7 << 11) | (8 << 5) | 5;
  static constexpr uint16_t kDate = ((2024 - 1980) << 9) | (5 << 5) | 6;

  static ZipFixture Build(const std::vector<ZipFixtureEntry>& entries, const std::string& comment = "") {
    ZipFixture z;
    struct Stated {
      uint32_t crc, csize, size;
    };
    std::vector<Stated> stated;
    for (const ZipFixtureEntry& e : entries) {
      const std::string payload = e.method == 8 ? Deflate(e.data) : e.data;
      const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(e.data.data()),
                                                       static_cast<uInt>(e.data.size()))) ^
                           e.crcXor;
      Stated s{
          crc,
          e.centralCompressedSize >= 0 ? static_cast<uint32_t>(e.centralCompressedSize)
                                       : static_cast<uint32_t>(payload.size()),
          e.centralSize >= 0 ? static_cast<uint32_t>(e.centralSize) : static_cast<uint32_t>(e.data.size())};
      stated.push_back(s);
      z.localOffsets.push_back(static_cast<uint32_t>(z.bytes.size()));
      const bool descriptor = (e.flags & 8) != 0;
      std::string& b = z.bytes;
      U32(b, 0x04034b50);
      U16(b, 20);
      U16(b, e.flags);
      U16(b, e.method);
      U16(b, kTime);
      U16(b, kDate);
      U32(b, descriptor ? 0 : s.crc);
      U32(b, descriptor ? 0 : s.csize);
      U32(b, descriptor ? 0 : s.size);
      U16(b, static_cast<uint32_t>(e.name.size()));
      U16(b, 0);
      b += e.name;
      z.dataOffsets.push_back(static_cast<uint32_t>(b.size()));
      b += payload;
      if (descriptor) {
        U32(b, 0x08074b50);
        U32(b, s.crc);
        U32(b, s.csize);
        U32(b, s.size);
      }
    }
    z.centralOffset = static_cast<uint32_t>(z.bytes.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      const ZipFixtureEntry& e = entries[i];
      std::string& b = z.bytes;
      z.centralOffsets.push_back(static_cast<uint32_t>(b.size()));
      U32(b, 0x02014b50);
      U16(b, 20);
      U16(b, 20);
      U16(b, e.flags);
      U16(b, e.method);
      U16(b, kTime);
      U16(b, kDate);
      U32(b, stated[i].crc);
      U32(b, stated[i].csize);
      U32(b, stated[i].size);
      U16(b, static_cast<uint32_t>(e.name.size()));
      U16(b, 0);
      U16(b, 0);
      U16(b, 0);
      U16(b, 0);
      U32(b, 0);
      U32(b, z.localOffsets[i]);
      b += e.name;
    }
    z.centralSize = static_cast<uint32_t>(z.bytes.size()) - z.centralOffset;
    z.endOffset = static_cast<uint32_t>(z.bytes.size());
    z.bytes += EndRecord(static_cast<uint32_t>(entries.size()), z.centralSize, z.centralOffset, comment);
    return z;
  }

  static std::string EndRecord(uint32_t count, uint32_t size, uint32_t offset, const std::string& comment) {
    std::string b;
    U32(b, 0x06054b50);
    U16(b, 0);
    U16(b, 0);
    U16(b, count);
    U16(b, count);
    U32(b, size);
    U32(b, offset);
    U16(b, static_cast<uint32_t>(comment.size()));
    return b + comment;
  }
};

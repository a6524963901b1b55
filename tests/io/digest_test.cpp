#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "core/values/crc32.h"
#include "io/digests/md5.h"
#include "io/digests/sha1.h"

namespace {

TEST(Crc32, IsTheComplementOfTheUsualCheckValue) {
  EXPECT_EQ(CRC32_Buffer("123456789", 9), 873187033u);
  EXPECT_EQ(CRC32_Buffer("123456789", 9), ~0xCBF43926u);
  EXPECT_EQ(CRC32_String("123456789"), 873187033u);
  EXPECT_EQ(CRC32_Buffer("x", 0), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_Buffer("x", -5), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
  EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
}

std::string Md5Hex(const std::string& text, size_t piece) {
  MD5Context c;
  MD5_Init(&c);
  for (size_t at = 0; at < text.size(); at += piece) {
    MD5_Update(&c, text.data() + at, static_cast<int64_t>(std::min(piece, text.size() - at)));
  }
  MD5_Final(&c);
  char hex[33];
  for (int i = 0; i < 16; ++i) std::snprintf(hex + 2 * i, 3, "%02x", c.digest[i]);
  return hex;
}

std::string Sha1Hex(const std::string& text, size_t piece) {
  SHA1Context c;
  SHA1_Init(&c);
  for (size_t at = 0; at < text.size(); at += piece) {
    SHA1_Update(&c, text.data() + at, static_cast<int64_t>(std::min(piece, text.size() - at)));
  }
  EXPECT_EQ(SHA1_Final(&c), 1);
  char hex[41];
  for (int i = 0; i < 5; ++i) std::snprintf(hex + 8 * i, 9, "%08x", c.hash[i]);
  return hex;
}

// Published vectors, fed whole and in pieces that straddle block ends.
TEST(Digests, Md5AndSha1MatchTheirPublishedVectors) {
  const std::string million(1000000, 'a');
  const struct {
    std::string text, md5, sha1;
  } cases[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0", "c12252ceda8be8994d5fa0290a47231c1d16aae3"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "8215ef0796a20bcaaae116d3876c664a",
       "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a", "50abf5706a150990a08b2c5ea40fa0e585554732"},
      {million, "7707d6ae4e027c70eea2a935c2296f21", "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    for (size_t piece : {size_t{1}, size_t{63}, size_t{100000}}) {
      if (piece == 1 && c.text.size() > 1000) continue;
      EXPECT_EQ(Md5Hex(c.text, piece), c.md5) << c.text.substr(0, 20) << " in pieces of " << piece;
      EXPECT_EQ(Sha1Hex(c.text, piece), c.sha1) << c.text.substr(0, 20) << " in pieces of " << piece;
    }
  }
}

TEST(Digests, AFinishedSha1RefusesMoreInput) {
  SHA1Context c;
  SHA1_Init(&c);
  SHA1_Update(&c, "abc", 3);
  ASSERT_EQ(SHA1_Final(&c), 1);
  const uint32_t first = c.hash[0];
  EXPECT_EQ(SHA1_Final(&c), 1);  // a second finish changes nothing
  EXPECT_EQ(c.hash[0], first);
  SHA1_Update(&c, "d", 1);
  EXPECT_TRUE(c.corrupted);
  EXPECT_EQ(SHA1_Final(&c), 0);
}

}  // namespace

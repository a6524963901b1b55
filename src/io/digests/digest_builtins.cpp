// MD5 and SHA-1 of texts and files as lower-case hexadecimal text. The
// "unicode" forms hash 16-bit units, little-endian: a code point above
// U+FFFF is its low 16 bits and then the rest (not a surrogate pair).
#include <cstdio>
#include <cstring>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/values/utf8.h"
#include "io/buffers/load_save.h"
#include "io/digests/digest_hex.h"
#include "io/files/io_builtins.h"

namespace {

constexpr int32_t kFilePieceSize = 2048;

template <typename Digest>
void HashUtf8(RValue& result, int argc, RValue* args) {
  if (argc < 1) return;
  const char* text = Arg_GetString(args, 0);
  Digest digest;
  digest.Update(text, static_cast<int64_t>(std::strlen(text)));
  Digest_SetHex(&result, digest);
}

template <typename Digest>
void HashUnicode(RValue& result, int argc, RValue* args) {
  if (argc < 1) return;
  const char* p = Arg_GetString(args, 0);
  Digest digest;
  uint8_t units[256];
  int used = 0;
  auto put = [&](uint32_t unit) {
    units[used++] = static_cast<uint8_t>(unit);
    units[used++] = static_cast<uint8_t>(unit >> 8);
    if (used == sizeof units) {
      digest.Update(units, used);
      used = 0;
    }
  };
  while (*p) {
    const uint32_t c = UTF8_DecodeChar(p);
    put(c & 0xFFFF);
    if (c >= 0x10000) put(c >> 16);
  }
  digest.Update(units, used);
  Digest_SetHex(&result, digest);
}

// The file the game names, from the save area first; an empty string when
// it is in neither place.
template <typename Digest>
void HashFile(RValue& result, int argc, RValue* args) {
  if (argc < 1) return;
  char path[kLoadSavePathSize];
  FILE* file =
      LoadSave_FindFile(path, sizeof path, Arg_GetString(args, 0)) ? LoadSave_fopenUTF8(path, "rb") : nullptr;
  if (!file) {
    RValue_SetString(&result, "");
    return;
  }
  Digest digest;
  uint8_t piece[kFilePieceSize];
  for (size_t got; (got = std::fread(piece, 1, sizeof piece, file)) > 0;)
    digest.Update(piece, static_cast<int64_t>(got));
  std::fclose(file);
  Digest_SetHex(&result, digest);
}

void F_Md5StringUtf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashUtf8<Md5Hex>(result, argc, args);
}
void F_Md5StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashUnicode<Md5Hex>(result, argc, args);
}
void F_Md5File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashFile<Md5Hex>(result, argc, args);
}
void F_Sha1StringUtf8(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashUtf8<Sha1Hex>(result, argc, args);
}
void F_Sha1StringUnicode(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashUnicode<Sha1Hex>(result, argc, args);
}
void F_Sha1File(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  HashFile<Sha1Hex>(result, argc, args);
}

}  // namespace

void IO_RegisterDigestBuiltins() {
  Code_Function_Add("md5_string_unicode", F_Md5StringUnicode, 1);
  Code_Function_Add("md5_string_utf8", F_Md5StringUtf8, 1);
  Code_Function_Add("md5_file", F_Md5File, 1);
  Code_Function_Add("sha1_string_unicode", F_Sha1StringUnicode, 1);
  Code_Function_Add("sha1_string_utf8", F_Sha1StringUtf8, 1);
  Code_Function_Add("sha1_file", F_Sha1File, 1);
}

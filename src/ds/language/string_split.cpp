// Texts into arrays and back, trims, and the character walk with a
// callback. Array elements are read as text arguments, so a non-string
// element gives its text form; that form may run script code ("toString"),
// so every element is read afresh by index and its text copied at once.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/method_value.h"
#include "core/values/utf8.h"
#include "ds/language/array_range.h"
#include "ds/language/string_builtins.h"
#include "ds/language/string_out.h"

namespace {

// ---- Trims -------------------------------------------------------------------------

struct TrimMessages {
  const char* count;
  const char* notStrings;
};
constexpr TrimMessages kTrim = {"string_trim :: function expects either 1 or 2 arguments",
                                "string_trim :: argument1 should be an array of strings"};
constexpr TrimMessages kTrimStart = {"string_trim_start:: function expects either 1 or 2 arguments",
                                     "string_trim_start :: argument1 should be an array of strings"};
constexpr TrimMessages kTrimEnd = {"string_trim_end :: function expects either 1 or 2 arguments",
                                   "string_trim_end :: argument1 should be an array of strings"};

// The texts of an array of strings; false when an element is not a string.
// Empty texts are left out: removing one would never advance.
bool TrimTexts(const RValueArray* r, std::vector<std::string>* out) {
  for (int32_t i = 0; r && i < r->length; ++i) {
    const RValue& v = r->items[i];
    if (v.kind != VALUE_STRING) return false;
    if (*v.Text()) out->emplace_back(v.Text());
  }
  return true;
}

// Byte offset just past the leading run within [begin, end).
size_t String_TrimStartOffset(const char* text, size_t begin, size_t end,
                              const std::vector<std::string>* pieces) {
  if (!pieces) {
    while (begin < end && UTF8_IsWhitespaceAt(text + begin)) begin = UTF8_Next(text + begin) - text;
    return std::min(begin, end);
  }
  for (size_t k = 0; k < pieces->size();) {
    const std::string& piece = (*pieces)[k];
    if (piece.size() <= end - begin && std::memcmp(text + begin, piece.data(), piece.size()) == 0) {
      begin += piece.size();
      k = 0;
    } else {
      ++k;
    }
  }
  return begin;
}

// Byte offset at which the trailing run within [begin, end) begins.
size_t String_TrimEndOffset(const char* text, size_t begin, size_t end,
                            const std::vector<std::string>* pieces) {
  if (!pieces) {
    size_t keep = begin;
    for (size_t at = begin; at < end;) {
      size_t next = static_cast<size_t>(UTF8_Next(text + at) - text);
      if (!UTF8_IsWhitespaceAt(text + at)) keep = next;
      at = next;
    }
    return std::min(keep, end);
  }
  for (size_t k = 0; k < pieces->size();) {
    const std::string& piece = (*pieces)[k];
    if (piece.size() <= end - begin &&
        std::memcmp(text + end - piece.size(), piece.data(), piece.size()) == 0) {
      end -= piece.size();
      k = 0;
    } else {
      ++k;
    }
  }
  return end;
}

void Trim(RValue& result, int argc, RValue* args, const TrimMessages& m, bool start, bool end) {
  if (argc != 1 && argc != 2) {
    Error_ReportText(m.count);
    return;
  }
  std::vector<std::string> pieces;
  if (argc == 2) {
    const RValueArray* r = Arg_GetArray(args, 1, false);
    if (!r) return;
    if (!TrimTexts(r, &pieces)) {
      Error_ReportText(m.notStrings);
      return;
    }
  }
  const char* text = Arg_GetString(args, 0);
  size_t from = 0, to = std::strlen(text);
  const std::vector<std::string>* set = argc == 2 ? &pieces : nullptr;
  if (start) from = String_TrimStartOffset(text, from, to, set);
  if (end) to = String_TrimEndOffset(text, from, to, set);
  String_SetResult(result, text + from, to - from);
}

// ---- Split ---------------------------------------------------------------------------

struct Piece {
  size_t offset;
  size_t length;
};

struct SplitOptions {
  bool removeEmpty = false;
  int32_t maxSplits = INT32_MAX;
};

SplitOptions ReadSplitOptions(int argc, RValue* args) {
  SplitOptions o;
  if (argc >= 3) o.removeEmpty = Arg_GetBool(args, 2);
  if (argc >= 4) o.maxSplits = Arg_GetInt32(args, 3);
  return o;
}

// The first delimiter, in order, that text continues with at p, or -1;
// empty ones and those longer than the bytes left are not tried.
int32_t FirstMatching(const char* p, size_t left, const std::vector<std::string>& delimiters) {
  for (size_t i = 0; i < delimiters.size(); ++i) {
    const std::string& d = delimiters[i];
    if (!d.empty() && d.size() <= left && std::memcmp(p, d.data(), d.size()) == 0)
      return static_cast<int32_t>(i);
  }
  return -1;
}

std::vector<Piece> SplitPieces(const char* text, const std::vector<std::string>& delimiters,
                               const SplitOptions& o) {
  std::vector<Piece> pieces;
  size_t length = std::strlen(text);
  size_t shortest = SIZE_MAX;
  for (const std::string& d : delimiters)
    if (!d.empty()) shortest = std::min(shortest, d.size());
  size_t pieceStart = 0, at = 0;
  int32_t splits = 0;
  auto keep = [&](size_t from, size_t to) {
    if (to > from || !o.removeEmpty) pieces.push_back({from, to - from});
  };
  while (splits < o.maxSplits && shortest != SIZE_MAX && length - at >= shortest) {
    int32_t d = FirstMatching(text + at, length - at, delimiters);
    if (d >= 0) {
      keep(pieceStart, at);
      at += delimiters[static_cast<size_t>(d)].size();
      pieceStart = at;
      ++splits;
    } else {
      at = static_cast<size_t>(UTF8_Next(text + at) - text);
    }
  }
  keep(pieceStart, length);
  return pieces;
}

// result becomes a new array of the pieces as strings, filled from its last
// element so it is sized once.
void PiecesToArray(RValue& result, const char* text, const std::vector<Piece>& pieces) {
  // The pieces' own copies first: the array takes counted strings.
  std::vector<RValue> strings(pieces.size());
  for (size_t i = pieces.size(); i-- > 0;) {
    String_SetResult(strings[i], text + pieces[i].offset, pieces[i].length);
  }
  RValueArray* r = ArrayResult_New(&result, static_cast<int32_t>(pieces.size()));
  for (size_t i = pieces.size(); i-- > 0;) ArrayRecord_Put(r, static_cast<int32_t>(i), &strings[i]);
}

void ArrayOfOne(RValue& result, const RValue* value) {
  RValueArray* r = ArrayResult_New(&result, 1);
  ArrayRecord_Put(r, 0, value);
}

// ---- Joins -----------------------------------------------------------------------------

// Appends the text of element i of r, when the array still has it.
void AppendElement(StringOut& out, const RValue* array, int32_t i) {
  const RValueArray* r = array->array;
  if (!r || i < 0 || i >= r->length) return;
  out.Append(Arg_GetString(r->items, i));
}

void JoinRange(RValue& result, const char* delimiter, RValue* array, int argc, RValue* args, int offsetArg) {
  ArrayRange range = ArrayRange_FromArgs(array->array ? array->array->length : 0, argc, args, offsetArg);
  std::string separator = delimiter;  // the delimiter argument may be an element's text form
  StringOut out;
  for (int32_t k = 0; k < range.count; ++k) {
    if (k > 0) out.Append(separator.data(), separator.size());
    AppendElement(out, array, range.At(k));
  }
  out.Finish(result);
}

// ---- Walk -----------------------------------------------------------------------------

void CallWithCharacter(CInstance* self, CInstance* other, const RValue* callback, const char* p, size_t n,
                       double position) {
  RValue argv[2];
  String_SetResult(argv[0], p, n);
  argv[1] = RValue(position);
  RValue out;
  RValue_ConstructUndefined(&out);
  Method_TryCall(self, other, &out, callback, 2, argv);
}

}  // namespace

void F_String_trim(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrim, true, true);
}

void F_String_trim_start(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrimStart, true, false);
}

void F_String_trim_end(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  Trim(result, argc, args, kTrimEnd, false, true);
}

void F_String_split(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string text = Arg_GetString(args, 0);
  std::vector<std::string> delimiter{Arg_GetString(args, 1)};
  SplitOptions o = ReadSplitOptions(argc, args);
  if (o.maxSplits <= 0 || delimiter[0].empty()) return ArrayOfOne(result, &args[0]);
  PiecesToArray(result, text.c_str(), SplitPieces(text.c_str(), delimiter, o));
}

void F_String_split_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string text = Arg_GetString(args, 0);
  if (args[1].Kind() != VALUE_ARRAY) {
    Error_ReportText("string_split_ext :: argument 1 is not an array");
    return;
  }
  SplitOptions o = ReadSplitOptions(argc, args);
  if (o.maxSplits <= 0) return ArrayOfOne(result, &args[0]);
  std::vector<std::string> delimiters;
  for (int32_t i = 0; args[1].array && i < args[1].array->length; ++i) {
    delimiters.emplace_back(Arg_GetString(args[1].array->items, i));
  }
  if (delimiters.empty()) return PiecesToArray(result, text.c_str(), {{0, text.size()}});
  PiecesToArray(result, text.c_str(), SplitPieces(text.c_str(), delimiters, o));
}

void F_String_join(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  StringOut out;
  if (argc >= 2) {
    std::string delimiter = Arg_GetString(args, 0);
    for (int i = 1; i < argc; ++i) {
      if (i > 1) out.Append(delimiter.data(), delimiter.size());
      out.Append(Arg_GetString(args, i));
    }
  }
  out.Finish(result);
}

void F_String_join_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return String_SetResult(result, "");
  if (args[1].Kind() != VALUE_ARRAY) {
    Error_ReportText("string_build_ext :: argument 1 is not an array");
    return;
  }
  JoinRange(result, Arg_GetString(args, 0), &args[1], argc, args, 2);
}

void F_String_concat(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) {
    Error_ReportText("string_concat :: needs at least 1 argument to operate on");
    return;
  }
  StringOut out;
  for (int i = 0; i < argc; ++i) out.Append(Arg_GetString(args, i));
  out.Finish(result);
}

void F_String_concat_ext(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1 || args[0].Kind() != VALUE_ARRAY) {
    Error_ReportText("string_build_ext :: argument 0 is not an array");
    return;
  }
  JoinRange(result, "", &args[0], argc, args, 1);
}

void F_String_foreach(RValue&, CInstance* self, CInstance* other, int argc, RValue* args) {
  // Counted copies: the callback may reassign the variables they came from.
  RValue text = args[0];
  const RValue* got = Arg_GetMethod(args, 1, self, other);
  if (!got) return;
  RValue callback = *got;
  const char* t = Arg_GetString(&text, 0);
  auto characters = static_cast<int32_t>(std::min<size_t>(UTF8_Length(t), INT32_MAX));
  double position = argc > 2 ? Arg_GetReal(args, 2) : 1;
  if (position > 0) position -= 1;
  double length = argc > 3 ? Arg_GetReal(args, 3) : characters;
  // A backward walk from at or past the end begins at the last character.
  ArrayRange range = ArrayRange_Make(characters, position, length);
  if (range.count == 0) return;
  // Byte offsets of the characters up to the last one visited.
  std::vector<size_t> starts;
  const char* p = t;
  for (int32_t i = 0; i <= range.start + (range.step > 0 ? range.count - 1 : 0) && *p; ++i) {
    starts.push_back(static_cast<size_t>(p - t));
    p = UTF8_Next(p);
  }
  for (int32_t k = 0; k < range.count; ++k) {
    int32_t i = range.At(k);
    if (i < 0 || static_cast<size_t>(i) >= starts.size()) break;
    const char* at = t + starts[static_cast<size_t>(i)];
    CallWithCharacter(self, other, &callback, at, static_cast<size_t>(UTF8_Next(at) - at), i + 1.0);
  }
}

// The string builtins over UTF-8 texts: positions and lengths count
// characters, stepped by the lead-byte rule without validation; every walk
// stops at the terminating zero byte, also inside a cut character.
#include "ds/language/string_builtins.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>
#include <memory>
#include <string>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/errors/error.h"
#include "core/memory/runtime_memory.h"
#include "core/objects/array.h"
#include "core/values/utf8.h"
#include "ds/language/string_out.h"

namespace {

// Where a walk of n characters ended; ranOut when the text ended first.
struct Skipped {
  const char* p;
  bool ranOut;
};

Skipped SkipChars(const char* p, int64_t n) {
  for (int64_t i = 0; i < n; ++i) {
    if (*p == 0) return {p, true};
    p = UTF8_Next(p);
  }
  return {p, false};
}

int64_t PositionLessOne(int32_t pos) {
  return std::max<int64_t>(static_cast<int64_t>(pos) - 1, 0);
}

bool ContinuesWith(const char* p, const char* sub, size_t n) {
  return std::strncmp(p, sub, n) == 0;
}

void SetReal(RValue& result, double d) {
  RValue_ConstructFromReal(&result, d);
}

// A substring searched for in a text, both read as text arguments.
struct Search {
  const char* sub;
  const char* text;
  size_t subLength;
  size_t textLength;

  bool Fits() const { return subLength <= textLength; }
  // The first position from p (at position pos) where the text continues
  // with sub, looking only at starts that leave room for it; 0 when none.
  double Forward(const char* p, int64_t pos) const {
    const char* last = text + (textLength - subLength);
    while (p <= last && *p) {
      if (ContinuesWith(p, sub, subLength)) return static_cast<double>(pos);
      p = UTF8_Next(p);
      ++pos;
    }
    return 0;
  }
  // The same backwards: p (at position pos) first, then each earlier start.
  double Backward(const char* p, int64_t pos) const {
    for (;;) {
      size_t at = static_cast<size_t>(p - text);
      if (at + subLength <= textLength && std::memcmp(p, sub, subLength) == 0)
        return static_cast<double>(pos);
      if (p == text) return 0;
      --p;
      while (p > text && UTF8_IsContinuation(static_cast<uint8_t>(*p))) --p;
      --pos;
    }
  }
};

Search ReadSearch(const RValue* args) {
  Search s{Arg_GetString(args, 0), Arg_GetString(args, 1), 0, 0};
  s.subLength = std::strlen(s.sub);
  s.textLength = std::strlen(s.text);
  return s;
}

// "{i}" at p with i below count: i, and the placeholder's end in *end.
int32_t PlaceholderAt(const char* p, int32_t count, const char** end) {
  if (p[0] != '{' || p[1] < '0' || p[1] > '9') return -1;
  int64_t index = 0;
  const char* q = p + 1;
  if (*q == '0') {
    ++q;  // "{0}" only: the placeholders carry no leading zeros
  } else {
    for (; *q >= '0' && *q <= '9'; ++q) {
      index = index * 10 + (*q - '0');
      if (index >= count) return -1;
    }
  }
  if (*q != '}' || index >= count) return -1;
  *end = q + 1;
  return static_cast<int32_t>(index);
}

// Process-wide state of the case builtins: for the call the user's locale
// classifies and maps wide characters; the "C" locale is back at its end,
// however the call ends.
class UserLocaleScope {
 public:
  UserLocaleScope() { std::setlocale(LC_ALL, ""); }
  ~UserLocaleScope() { std::setlocale(LC_ALL, "C"); }
  UserLocaleScope(const UserLocaleScope&) = delete;
  UserLocaleScope& operator=(const UserLocaleScope&) = delete;
};

void ChangeCase(RValue& result, const char* text, bool toLower) {
  StringOut out(std::strlen(text));
  UserLocaleScope locale;
  for (const char* p = text; *p;) {
    uint32_t c = UTF8_DecodeChar(p);
    if (c == 0) break;  // a cut or overlong form decoding to 0 ends the text
    if (c < 0x10000) {
      auto w = static_cast<wint_t>(c);
      if (toLower && std::iswupper(w)) c = static_cast<uint32_t>(std::towlower(w));
      if (!toLower && std::iswlower(w)) c = static_cast<uint32_t>(std::towupper(w));
    }
    char buffer[4];
    char* w = buffer;
    UTF8_EncodeChar(w, c);
    out.Append(buffer, static_cast<size_t>(w - buffer));
  }
  out.Finish(result);
}

bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

void KeepCharacters(RValue& result, const char* text, bool letters, bool digits) {
  StringOut out(std::strlen(text));
  for (const char* p = text; *p; p = UTF8_Next(p)) {
    if ((letters && IsAsciiLetter(*p)) || (digits && IsAsciiDigit(*p))) out.Put(*p);
  }
  out.Finish(result);
}

// Copies of the texts of values [first, end): a later value's text form
// may run script code that frees an earlier text.
std::vector<std::string> TextsOf(const RValue* values, int first, int end) {
  std::vector<std::string> texts;
  for (int i = first; i < end; ++i) texts.emplace_back(Arg_GetString(values, i));
  return texts;
}

void FormatTexts(RValue& result, const RValue& format, const std::vector<std::string>& texts) {
  std::vector<const char*> pointers;
  for (const std::string& t : texts) pointers.push_back(t.c_str());
  StringOut out;
  String_FormatPlaceholders(out, format.str ? format.str->text : nullptr, pointers.data(),
                            static_cast<int32_t>(pointers.size()));
  out.Finish(result);
}

struct TextFree {
  void operator()(char* text) const { String_Free(text); }
};

}  // namespace

void String_FormatPlaceholders(StringOut& out, const char* format, const char* const* texts, int32_t count) {
  if (!format) return;
  if (count <= 0) {
    out.Append(format);
    return;
  }
  const char* copied = format;
  const char* p = format;
  while (*p) {
    const char* end = nullptr;
    int32_t index = PlaceholderAt(p, count, &end);
    if (index >= 0) {
      out.Append(copied, static_cast<size_t>(p - copied));
      out.Append(texts[index]);
      p = copied = end;
      continue;
    }
    p = UTF8_Next(p);
    while (*p && *p != '{') p = UTF8_Next(p);
  }
  out.Append(copied, static_cast<size_t>(p - copied));
}

void String_ReplaceText(StringOut& out, const char* text, const char* needle, const char* replacement,
                        bool all) {
  size_t n = std::strlen(needle);
  if (n == 0) {
    out.Append(text);
    return;
  }
  size_t replacementLength = std::strlen(replacement);
  const char* copied = text;
  const char* p = text;
  while (*p) {
    if (ContinuesWith(p, needle, n)) {
      out.Append(copied, static_cast<size_t>(p - copied));
      out.Append(replacement, replacementLength);
      p = copied = p + n;
      if (!all) break;
      continue;
    }
    p = UTF8_Next(p);
    while (*p && *p != needle[0]) p = UTF8_Next(p);
  }
  out.Append(copied);
}

char* String_WideToNarrow(const char16_t* text) {
  size_t n = 0;
  while (text[n]) ++n;
  auto* narrow = static_cast<char*>(Runtime_Alloc(n + 1));
  for (size_t i = 0; i < n; ++i) narrow[i] = static_cast<char>(text[i] & 0xFF);
  narrow[n] = '\0';
  return narrow;
}

// ---- Text form and formatting ------------------------------------------------

void F_String_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc <= 0) {
    String_SetResult(result, "");
    return;
  }
  if (argc >= 2 && args[0].kind == VALUE_STRING) {
    FormatTexts(result, args[0], TextsOf(args, 1, argc));
    return;
  }
  std::unique_ptr<char, TextFree> text(RValue_ToText(&args[0]));
  String_SetResult(result, text.get());
}

void F_String_ext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].Kind() != VALUE_STRING) {
    Error_ReportText("string_ext :: argument 0 is not a string");
    return;
  }
  if (args[1].Kind() != VALUE_ARRAY) {
    Error_ReportText("string_ext :: argument 1 is not an array");
    return;
  }
  // Counted copies of the elements: a text form may change the array.
  const RValueArray* r = args[1].array;
  std::vector<RValue> elements(r ? r->items : nullptr, r ? r->items + r->length : nullptr);
  FormatTexts(result, args[0], TextsOf(elements.data(), 0, static_cast<int>(elements.size())));
}

void F_String_format(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].kind == VALUE_STRING) {
    String_SetResult(result, args[0].Text());
    return;
  }
  double value = Arg_GetReal(args, 0);
  int64_t total = std::max(Arg_GetInt32(args, 1), 0);
  int64_t decimals = std::max(Arg_GetInt32(args, 2), 0);
  int64_t width = decimals > 0 ? total + decimals + 1 : total;
  StringOut out;
  // Sized first, so that no width or value is ever cut.
  int n = width <= INT_MAX
              ? std::snprintf(nullptr, 0, "%*.*f", static_cast<int>(width), static_cast<int>(decimals), value)
              : -1;
  if (n < 0) {
    out.Reserve(static_cast<size_t>(std::max(width, decimals)));  // past any string's size: reported
    return;
  }
  char* at = out.Extend(static_cast<size_t>(n));
  if (!at) return;
  std::snprintf(at, static_cast<size_t>(n) + 1, "%*.*f", static_cast<int>(width), static_cast<int>(decimals),
                value);
  out.Finish(result);
}

// ---- Characters and bytes ------------------------------------------------------

void F_String_chr(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  auto c = static_cast<uint32_t>(Arg_GetInt32(args, 0));
  char buffer[4];
  char* w = buffer;
  if (c != 0) UTF8_EncodeChar(w, c);
  String_SetResult(result, buffer, static_cast<size_t>(w - buffer));
}

void F_String_ansi_char(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  char byte = static_cast<char>(Arg_GetInt32(args, 0) & 0xFF);
  String_SetResult(result, &byte, byte != 0 ? 1 : 0);
}

void F_String_ord(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, UTF8_PeekChar(Arg_GetString(args, 0)));
}

void F_String_length(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, static_cast<double>(UTF8_Length(Arg_GetString(args, 0))));
}

void F_String_byte_length(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SetReal(result, static_cast<double>(std::strlen(Arg_GetString(args, 0))));
}

void F_String_byte_at(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  int64_t index = PositionLessOne(Arg_GetInt32(args, 1));
  auto length = static_cast<int64_t>(std::strlen(text));
  // Clamped onto the last byte; an empty text has none and gives 0.
  SetReal(result, length == 0 ? 0 : static_cast<uint8_t>(text[std::min(index, length - 1)]));
}

void F_String_set_byte_at(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  int32_t pos = Arg_GetInt32(args, 1);
  int32_t value = Arg_GetInt32(args, 2);
  std::string copy = text;
  if (pos < 1 || static_cast<size_t>(pos) > copy.size()) {
    Error_ReportText("string_set_byte_at : index beyond end of string");
    return;
  }
  copy[static_cast<size_t>(pos) - 1] = static_cast<char>(value & 0xFF);
  String_SetResult(result, copy.c_str());  // a zero byte ends the text there
}

void F_String_char_at(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  Skipped s = SkipChars(text, PositionLessOne(Arg_GetInt32(args, 1)));
  if (s.ranOut) {
    String_SetResult(result, "");
    return;
  }
  String_SetResult(result, s.p, static_cast<size_t>(UTF8_Next(s.p) - s.p));
}

void F_String_ord_at(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  Skipped s = SkipChars(text, PositionLessOne(Arg_GetInt32(args, 1)));
  SetReal(result, s.ranOut ? -1.0 : static_cast<double>(UTF8_PeekChar(s.p)));
}

// ---- Search ----------------------------------------------------------------------

void F_String_pos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Search s = ReadSearch(args);
  if (!s.Fits()) return SetReal(result, 0);
  if (s.subLength == 0) return SetReal(result, 1);
  SetReal(result, s.Forward(s.text, 1));
}

void F_String_pos_ext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Search s = ReadSearch(args);
  int32_t start = Arg_GetInt32(args, 2);
  if (start < 0 || !s.Fits()) return SetReal(result, 0);
  int64_t position = start == 0 ? 1 : start;
  if (s.subLength == 0) return SetReal(result, static_cast<double>(position));
  SetReal(result, s.Forward(SkipChars(s.text, position - 1).p, position));
}

void F_String_last_pos(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Search s = ReadSearch(args);
  if (!s.Fits()) return SetReal(result, 0);
  auto characters = static_cast<int64_t>(UTF8_Length(s.text));
  if (s.subLength == 0) return SetReal(result, static_cast<double>(characters));
  // From just past the end: nothing fits there, so the last character comes first.
  SetReal(result, s.Backward(s.text + s.textLength, characters + 1));
}

void F_String_last_pos_ext(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Search s = ReadSearch(args);
  int32_t start = Arg_GetInt32(args, 2);
  if (start < 0 || !s.Fits()) return SetReal(result, 0);
  auto characters = static_cast<int64_t>(UTF8_Length(s.text));
  int64_t position = std::min<int64_t>(start == 0 ? 1 : start, characters + 1);
  SetReal(result, s.Backward(SkipChars(s.text, position - 1).p, position));
}

void F_String_count(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* sub = Arg_GetString(args, 0);
  const char* text = Arg_GetString(args, 1);
  size_t subLength = std::strlen(sub);
  double count = 0;
  for (const char* p = text; *p; p = UTF8_Next(p)) {
    if (ContinuesWith(p, sub, subLength)) ++count;
  }
  SetReal(result, count);
}

void F_String_starts_with(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  const char* prefix = Arg_GetString(args, 1);
  size_t n = std::strlen(prefix);
  RValue_ConstructFromBool(&result, std::strlen(text) >= n && std::memcmp(text, prefix, n) == 0);
}

void F_String_ends_with(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  const char* suffix = Arg_GetString(args, 1);
  size_t n = std::strlen(suffix), length = std::strlen(text);
  RValue_ConstructFromBool(&result, length >= n && std::memcmp(text + length - n, suffix, n) == 0);
}

// ---- Copy and edit -----------------------------------------------------------------

void F_String_copy(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  int32_t pos = Arg_GetInt32(args, 1);
  int32_t count = Arg_GetInt32(args, 2);
  Skipped from = SkipChars(text, PositionLessOne(pos));
  if (from.ranOut) return String_SetResult(result, "");
  const char* to = SkipChars(from.p, std::max(count, 0)).p;
  String_SetResult(result, from.p, static_cast<size_t>(to - from.p));
}

void F_String_delete(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  int32_t pos = Arg_GetInt32(args, 1);
  int32_t count = Arg_GetInt32(args, 2);
  Skipped from = pos < 1 || count <= 0 ? Skipped{text, true} : SkipChars(text, pos - 1);
  if (from.ranOut) return String_SetResult(result, text);
  const char* to = SkipChars(from.p, count).p;
  StringOut out(std::strlen(text));
  out.Append(text, static_cast<size_t>(from.p - text));
  out.Append(to);
  out.Finish(result);
}

void F_String_insert(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* sub = Arg_GetString(args, 0);
  const char* text = Arg_GetString(args, 1);
  const char* at = SkipChars(text, PositionLessOne(Arg_GetInt32(args, 2))).p;
  StringOut out(std::strlen(sub) + std::strlen(text));
  out.Append(text, static_cast<size_t>(at - text));
  out.Append(sub);
  out.Append(at);
  out.Finish(result);
}

void F_String_replace(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  StringOut out;
  String_ReplaceText(out, Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2), false);
  out.Finish(result);
}

void F_String_replace_all(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  StringOut out;
  String_ReplaceText(out, Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2), true);
  out.Finish(result);
}

void F_String_repeat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  int32_t count = Arg_GetInt32(args, 1);
  size_t n = std::strlen(text);
  StringOut out;
  if (n > 0 && count > 0) {
    if (!out.Reserve(n * static_cast<size_t>(count))) return;
    for (int32_t i = 0; i < count; ++i) out.Append(text, n);
  }
  out.Finish(result);
}

void F_String_lower(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ChangeCase(result, Arg_GetString(args, 0), true);
}

void F_String_upper(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  ChangeCase(result, Arg_GetString(args, 0), false);
}

void F_String_letters(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  KeepCharacters(result, Arg_GetString(args, 0), true, false);
}

void F_String_digits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  KeepCharacters(result, Arg_GetString(args, 0), false, true);
}

void F_String_lettersdigits(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  KeepCharacters(result, Arg_GetString(args, 0), true, true);
}

void F_String_hash_to_newline(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const char* text = Arg_GetString(args, 0);
  StringOut out(std::strlen(text));
  bool afterBackslash = false;
  for (const char* p = text; *p;) {
    const char* next = UTF8_Next(p);
    if (*p == '#') {
      if (afterBackslash) {
        out.Back() = '#';  // an escaped # stands in for its backslash
      } else {
        out.Append("\r\n", 2);
      }
      afterBackslash = false;
    } else {
      out.Append(p, static_cast<size_t>(next - p));
      afterBackslash = *p == '\\';
    }
    p = next;
  }
  out.Finish(result);
}

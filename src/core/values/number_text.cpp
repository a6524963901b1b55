#include "core/values/number_text.h"

#include <charconv>
#include <cmath>
#include <cstring>

const FloatFormat kDoubleFormat = {53, -1074, 971, 1, 0, 14};

namespace {

// One digit string is alive at a time: the last conversion's. It lives in a
// static block so that ordinary conversions never touch the heap; a double
// has at most 767 significant decimal digits, so the block always suffices.
constexpr int kDigitCapacity = 800;
char g_digitBlock[kDigitCapacity + 8];
bool g_digitsInUse = false;

struct Scientific {
  char digits[kDigitCapacity + 1];
  int length;    // digits without trailing zeros
  int exponent;  // value = d1.d2d3... * 10^exponent
};

// Splits to_chars' scientific text "d.ddde+XX" into its digits and exponent.
void ParseScientific(const char* first, const char* last, Scientific* out) {
  int n = 0;
  const char* p = first;
  for (; p < last && *p != 'e'; ++p) {
    if (*p >= '0' && *p <= '9') out->digits[n++] = *p;
  }
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+' ? 1 : 0), last, exponent);
  while (n > 1 && out->digits[n - 1] == '0') --n;
  out->digits[n] = '\0';
  out->length = n;
  out->exponent = exponent;
}

// A double has at most 767 significant digits: asking for more only adds
// zeros, which are stripped anyway, so the request is capped to fit.
void ToScientific(double v, int precision, Scientific* out) {
  if (precision > kDigitCapacity - 1) precision = kDigitCapacity - 1;
  char text[kDigitCapacity + 16];
  std::to_chars_result r =
      precision < 0 ? std::to_chars(text, text + sizeof text, v, std::chars_format::scientific)
                    : std::to_chars(text, text + sizeof text, v, std::chars_format::scientific, precision);
  ParseScientific(text, r.ptr, out);
}

// -1, 0 or 1 for a against b, both positive decimals in scientific form.
int CompareDecimal(const Scientific& a, const Scientific& b) {
  if (a.exponent != b.exponent) return a.exponent < b.exponent ? -1 : 1;
  int n = a.length > b.length ? a.length : b.length;
  for (int i = 0; i < n; ++i) {
    char da = i < a.length ? a.digits[i] : '0';
    char db = i < b.length ? b.digits[i] : '0';
    if (da != db) return da < db ? -1 : 1;
  }
  return 0;
}

char* StoreDigits(const char* text, int32_t decpt, int32_t* outDecpt, char** end) {
  if (g_digitsInUse) Digits_Free(g_digitBlock);
  size_t n = std::strlen(text);
  std::memcpy(g_digitBlock, text, n + 1);
  g_digitsInUse = true;
  *outDecpt = decpt;
  if (end) *end = g_digitBlock + n;
  return g_digitBlock;
}

// The generator behind Double_ToDigits. Which side of the exact value the
// digits fall on costs an exact expansion of the double; text conversion
// does not read it and skips it.
char* GenerateDigits(int32_t binaryExponent, const uint32_t* significand, uint32_t* kind, int32_t mode,
                     int32_t ndigits, int32_t* decpt, char** end, bool direction) {
  *kind &= ~(kDigitsInexactLow | kDigitsInexactHigh);
  switch (*kind & kDigitsClassMask) {
    case kDigitsZero:
      return StoreDigits("0", 1, decpt, end);
    case kDigitsInfinite:
      return StoreDigits("Infinity", kDigitsSpecialDecpt, decpt, end);
    case kDigitsNaN:
      return StoreDigits("NaN", kDigitsSpecialDecpt, decpt, end);
    case kDigitsNormal:
    case kDigitsSubnormal:
      break;
    default:
      return nullptr;
  }
  uint64_t bits = (uint64_t{significand[1]} << 32) | significand[0];
  double v = std::ldexp(static_cast<double>(bits), binaryExponent);
  Scientific digits;
  ToScientific(v, mode == 0 ? -1 : (ndigits < 1 ? 0 : ndigits - 1), &digits);
  if (direction) {
    Scientific exact;
    ToScientific(v, kDigitCapacity - 1, &exact);
    int order = CompareDecimal(digits, exact);
    if (order < 0) *kind |= kDigitsInexactLow;
    if (order > 0) *kind |= kDigitsInexactHigh;
  }
  return StoreDigits(digits.digits, digits.exponent + 1, decpt, end);
}

}  // namespace

char* Double_ToDigits(const FloatFormat* format, int32_t binaryExponent, const uint32_t* significand,
                      uint32_t* kind, int32_t mode, int32_t ndigits, int32_t* decpt, char** end) {
  (void)format;  // only the IEEE double format is ever described
  return GenerateDigits(binaryExponent, significand, kind, mode, ndigits, decpt, end, true);
}

void Digits_Free(char* digits) {
  if (digits == g_digitBlock) g_digitsInUse = false;
}

namespace {

// Bounded writer over [buffer, buffer + size): text bytes must stay before the
// last usable byte, which is kept for the NUL.
struct TextOut {
  char* pos;
  char* last;
  bool Put(char c) {
    if (pos >= last) return false;
    *pos++ = c;
    return true;
  }
  char* Finish() {
    *pos = '\0';
    return pos;
  }
};

char* FormatExponent(TextOut& out, const char* s, int32_t k, int32_t decpt) {
  out.Put(s[0]);
  if (k > 1) {
    out.Put('.');
    for (int32_t i = 1; i < k; ++i) out.Put(s[i]);
  }
  int32_t e = decpt - 1;
  out.Put('e');
  out.Put(e >= 0 ? '+' : '-');
  char exponent[12];
  std::to_chars_result r = std::to_chars(exponent, exponent + sizeof exponent, e < 0 ? -e : e);
  for (char* p = exponent; p < r.ptr; ++p) {
    if (!out.Put(*p)) return nullptr;
  }
  return out.Finish();
}

char* FormatPlain(TextOut& out, const char* s, int32_t k, int32_t decpt) {
  for (int32_t i = 0; i < k; ++i) {
    if (i == decpt) out.Put('.');
    out.Put(s[i]);
  }
  for (int32_t i = k; i < decpt; ++i) {
    if (!out.Put('0')) return nullptr;
  }
  return out.Finish();
}

char* FormatFraction(TextOut& out, const char* s, int32_t k, int32_t decpt) {
  out.Put('0');
  out.Put('.');
  for (int32_t i = 0; i < -decpt; ++i) {
    if (!out.Put('0')) return nullptr;
  }
  for (int32_t i = 0; i < k; ++i) {
    if (!out.Put(s[i])) return nullptr;
  }
  return out.Finish();
}

}  // namespace

// The exponent form starts below 1e-6 and once more than 20 zeros would follow
// the digits; everything between is written out in full.
char* Digits_Format(char* buffer, char* digits, char* end, int32_t decpt, bool negative, int32_t bufferSize) {
  int32_t k = static_cast<int32_t>(end - digits);
  char* result = nullptr;
  if (bufferSize >= k + 6) {
    TextOut out{buffer, buffer + bufferSize - 1};
    if (negative) out.Put('-');
    if (decpt < -5 || decpt > k + 20) {
      result = FormatExponent(out, digits, k, decpt);
    } else if (decpt > 0) {
      result = FormatPlain(out, digits, k, decpt);
    } else {
      result = FormatFraction(out, digits, k, decpt);
    }
  }
  Digits_Free(digits);
  return result;
}

namespace {

char* WriteWord(char* buffer, const char* word) {
  size_t n = std::strlen(word);
  std::memcpy(buffer, word, n + 1);
  return buffer + n;
}

}  // namespace

char* Double_ToText(char* buffer, const double* d, int32_t ndig, int32_t bufferSize) {
  if (ndig < 0) ndig = 0;
  if (bufferSize < ndig + 10) return nullptr;
  uint64_t bits;
  std::memcpy(&bits, d, sizeof bits);
  bool negative = (bits >> 63) != 0;
  uint32_t exponentField = static_cast<uint32_t>(bits >> 52) & 0x7FF;
  uint64_t fraction = bits & ((uint64_t{1} << 52) - 1);
  if (exponentField == 0x7FF) {
    if (bufferSize <= 9) return nullptr;
    if (fraction != 0) return WriteWord(buffer, "NaN");
    return WriteWord(buffer, negative ? "-Infinity" : "Infinity");
  }
  if (exponentField == 0 && fraction == 0) return WriteWord(buffer, negative ? "-0" : "0");
  uint64_t significand = fraction | (exponentField != 0 ? uint64_t{1} << 52 : 0);
  uint32_t words[2] = {static_cast<uint32_t>(significand), static_cast<uint32_t>(significand >> 32)};
  int32_t binaryExponent = static_cast<int32_t>(exponentField == 0 ? 1 : exponentField) - 1075;
  uint32_t kind = kDigitsNormal;
  if (negative) kind |= kDigitsNegative;
  int32_t decpt = 0;
  char* end = nullptr;
  char* digits = GenerateDigits(binaryExponent, words, &kind, ndig == 0 ? 0 : 2, ndig, &decpt, &end, false);
  return Digits_Format(buffer, digits, end, decpt, negative, bufferSize);
}

#pragma once
// Shortest round-trip text of a double, as scripts see numbers turned into
// strings. The digits come from a digit generator (shortest digits that read
// back to the same double, or a fixed count of correctly rounded digits); the
// layout rules (where the exponent form begins, how the exponent is written)
// are the runtime's own.
#include <cstdint>

// Description of the binary floating format handed to the digit generator.
struct FloatFormat {
  int32_t significandBits;       // 53
  int32_t minExponent;           // -1074
  int32_t maxExponent;           // 971
  int32_t rounding;              // 1: to nearest, ties to even
  int32_t suddenUnderflow;       // 0: off
  int32_t integerShortcutPow10;  // 14
};

extern const FloatFormat kDoubleFormat;

// Kind word in and out of Double_ToDigits: bits 0-2 the class, 0x8 negative,
// and on return 0x10 / 0x20 for digits below / above the exact value.
enum : uint32_t {
  kDigitsZero = 0,
  kDigitsNormal = 1,
  kDigitsSubnormal = 2,
  kDigitsInfinite = 3,
  kDigitsNaN = 4,
  kDigitsClassMask = 7,
  kDigitsNegative = 0x8,
  kDigitsInexactLow = 0x10,
  kDigitsInexactHigh = 0x20,
};

// decpt of the digit strings "Infinity" and "NaN".
constexpr int32_t kDigitsSpecialDecpt = -32768;

// Writes the text of *d into buffer; mode 0 (shortest) when ndig is 0, else
// ndig significant digits. Returns a pointer to the terminating NUL, or null
// when bufferSize is too small (nothing written then).
char* Double_ToText(char* buffer, const double* d, int32_t ndig, int32_t bufferSize);

// The digit generator: value = significand words (low word first) * 2^binaryExponent.
// Returns the NUL-terminated digits without leading or trailing zeros ("0" for
// zero) and the decimal point position (value = 0.d1d2... * 10^decpt); null
// for the classes 5 to 7. The string stays valid until Digits_Free or the next
// conversion.
char* Double_ToDigits(const FloatFormat* format, int32_t binaryExponent, const uint32_t* significand,
                      uint32_t* kind, int32_t mode, int32_t ndigits, int32_t* decpt, char** end);

// Lays out digits [digits, end) with decpt as text and frees the digit string.
// Returns a pointer to the terminating NUL, or null when the buffer is too small.
char* Digits_Format(char* buffer, char* digits, char* end, int32_t decpt, bool negative, int32_t bufferSize);

void Digits_Free(char* digits);

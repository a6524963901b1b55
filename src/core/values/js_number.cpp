// Numbers and texts of values in the interpreter's conversion rules.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/code/instance_model.h"
#include "core/objects/object_base.h"
#include "core/values/js_conversions.h"
#include "core/values/number_text.h"

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

uint32_t DecodeUtf8(const char** cursor) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(*cursor);
  uint32_t c = p[0];
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
  if (n == 2) c &= 0x1F;
  if (n == 3) c &= 0x0F;
  if (n == 4) c &= 0x07;
  for (int i = 1; i < n && p[i]; ++i) c = (c << 6) | (p[i] & 0x3F);
  *cursor += n;
  return c;
}

const char* SkipWhiteSpace(const char* p) {
  while (*p) {
    const char* next = p;
    if (!Unicode_IsWhiteSpace(DecodeUtf8(&next))) break;
    p = next;
  }
  return p;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of a decimal number at p (sign, digits, point, fraction,
// exponent), or 0 when no digit is there.
size_t DecimalLength(const char* p) {
  const char* s = p;
  if (*s == '+' || *s == '-') ++s;
  size_t digits = 0;
  while (*s >= '0' && *s <= '9') ++s, ++digits;
  if (*s == '.') {
    ++s;
    while (*s >= '0' && *s <= '9') ++s, ++digits;
  }
  if (digits == 0) return 0;
  if (*s == 'e' || *s == 'E') {
    const char* e = s + 1;
    if (*e == '+' || *e == '-') ++e;
    if (*e >= '0' && *e <= '9') {
      while (*e >= '0' && *e <= '9') ++e;
      s = e;
    }
  }
  return static_cast<size_t>(s - p);
}

// strtod of exactly the n characters at p (a sign and "0x" after it must not
// read as hexadecimal); ordinary numbers are copied to the stack, not the
// heap, as texts are compared with numbers often.
double ReadDecimal(const char* p, size_t n) {
  char buffer[64];
  if (n >= sizeof buffer) return std::strtod(std::string(p, n).c_str(), nullptr);
  std::memcpy(buffer, p, n);
  buffer[n] = '\0';
  return std::strtod(buffer, nullptr);
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

void StringToNumber(RValue* out, const char* text, bool wantInt64) {
  const char* p = SkipWhiteSpace(text ? text : "");
  if (*p == '\0') return RValue_AssignReal(out, 0);
  bool isInt64 = false;
  int64_t integer = 0;
  double number = kNaN;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    if (HexDigit(p[2]) < 0) return RValue_AssignReal(out, kNaN);
    uint64_t bits = 0;
    for (p += 2; HexDigit(*p) >= 0; ++p) bits = (bits << 4) | static_cast<uint64_t>(HexDigit(*p));
    integer = static_cast<int64_t>(bits);
    isInt64 = wantInt64 || integer < INT32_MIN || integer > INT32_MAX;
    number = static_cast<double>(integer);
  } else if (std::strncmp(p, "+Infinity", 9) == 0 || std::strncmp(p, "-Infinity", 9) == 0) {
    number = p[0] == '-' ? -kInfinity : kInfinity;
    p += 9;
  } else if (std::strncmp(p, "Infinity", 8) == 0) {
    number = kInfinity;
    p += 8;
  } else if (size_t n = DecimalLength(p)) {
    number = ReadDecimal(p, n);
    p += n;
  } else {
    return RValue_AssignReal(out, kNaN);
  }
  bool trailing = *SkipWhiteSpace(p) != '\0';
  if (isInt64) {
    RValue_Release(out);
    RValue_ConstructFromInt64(out, trailing ? INT64_MAX : integer);
  } else {
    RValue_AssignReal(out, trailing ? kNaN : number);
  }
}

}  // namespace

int32_t JS_ToNumber(RValue* out, const RValue* value, bool wantInt64) {
  switch (KindOf(value)) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64:
      RValue_AssignReal(out, JS_NumericValue(value));
      return JS_OK;
    case VALUE_NULL:
    case VALUE_UNDEFINED:
      RValue_AssignReal(out, 0);
      return JS_OK;
    case VALUE_STRING:
      StringToNumber(out, value->str ? value->str->text : nullptr, wantInt64);
      return JS_OK;
    case VALUE_OBJECT:
      break;
    default:
      return JS_OK;
  }
  KKObjectBase* object = value->obj;
  if (!object) {
    RValue_AssignReal(out, 0);
    return JS_OK;
  }
  if (object->objectKind == OBJECT_KIND_INSTANCE) {
    auto id = Instance_ModelHooks().instanceId;
    RValue_AssignReal(out, id ? id(object) : 0);
    return JS_OK;
  }
  RValue primitive;
  int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_NUMBER);
  if (status != JS_OK) return status;
  return JS_ToNumber(out, &primitive, wantInt64);
}

int32_t JS_ToString(RValue* out, const RValue* value) {
  RValue_Release(out);
  RValue_ConstructUnset(out);
  switch (KindOf(value)) {
    case VALUE_REAL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF: {
      double d = JS_NumericValue(value);
      char buffer[256];
      if (std::isnan(d)) {
        RValue_SetString(out, "NaN");
      } else if (std::isinf(d)) {
        RValue_SetString(out, d > 0 ? "Infinity" : "-Infinity");
      } else if (d == 0) {
        RValue_SetString(out, "0");
      } else {
        Double_ToText(buffer, &d, 0, sizeof buffer);
        RValue_SetString(out, buffer);
      }
      return JS_OK;
    }
    case VALUE_STRING:
      RValue_CopyInto(out, value);
      return JS_OK;
    case VALUE_UNDEFINED:
      RValue_SetString(out, "undefined");
      return JS_OK;
    case VALUE_NULL:
      RValue_SetString(out, "null");
      return JS_OK;
    case VALUE_BOOL:
      RValue_SetString(out, value->real != 0 ? "true" : "false");
      return JS_OK;
    case VALUE_OBJECT: {
      RValue primitive;
      int32_t status = F_JS_ToPrimitive(&primitive, value, JS_HINT_STRING);
      if (status != JS_OK) return status;
      return JS_ToString(out, &primitive);
    }
    default:
      RValue_SetString(out, "[[unknown]]");
      return JS_OK;
  }
}

namespace {

double NumberOf(const RValue* v) {
  return KindOf(v) == VALUE_INT64 ? static_cast<double>(v->i64) : v->real;
}

}  // namespace

int32_t JS_ToInt32(RValue* out, const RValue* value) {
  RValue n;
  int32_t status = JS_ToNumber(&n, value, false);
  if (status != JS_OK) return status;
  double d = NumberOf(&n);
  if (std::isnan(d) || std::isinf(d) || d == 0) {
    RValue_AssignReal(out, 0);
    return JS_OK;
  }
  double t = std::fmod(std::trunc(d), 4294967296.0);
  if (t < 0) t += 4294967296.0;
  if (t >= 2147483648.0) t -= 4294967296.0;
  RValue_AssignReal(out, t);
  return JS_OK;
}

int32_t JS_ToUint32(RValue* out, const RValue* value) {
  RValue n;
  int32_t status = JS_ToNumber(&n, value, false);
  if (status != JS_OK) return status;
  double d = NumberOf(&n);
  if (std::isnan(d) || std::isinf(d)) {
    RValue_AssignReal(out, 0);
    return JS_OK;
  }
  double t = std::fmod(std::trunc(d), 4294967296.0);
  if (t < 0) t += 4294967296.0;
  RValue_AssignReal(out, t + 0.0);
  return JS_OK;
}

// Equality and ordering of values in the interpreter's comparison rules.
#include <cmath>
#include <cstring>

#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/js_conversions.h"

namespace {

uint32_t KindOf(const RValue* v) {
  return v->kind & RVALUE_KIND_MASK;
}

const char* TextOf(const RValue* v) {
  return v->str && v->str->text ? v->str->text : "";
}

bool IsNumberLike(uint32_t kind) {
  return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
         kind == VALUE_REF;
}

// Two values of one kind that every comparison treats alike: texts by
// content, undefined and null always, object values by identity. Any other
// kind is never equal here; each comparison handles the numbers itself.
bool SameTextNullOrObject(const RValue* x, const RValue* y) {
  switch (KindOf(x)) {
    case VALUE_STRING:
      return std::strcmp(TextOf(x), TextOf(y)) == 0;
    case VALUE_UNDEFINED:
    case VALUE_NULL:
      return true;
    case VALUE_OBJECT:
      return x->obj == y->obj;
    default:
      return false;
  }
}

// Two values of one numeric kind are equal by value: an int32 5 equals
// another int32 5 (treating them as never equal would be plainly wrong).
bool SameKindEquals(const RValue* x, const RValue* y) {
  uint32_t k = KindOf(x);
  if (k == VALUE_REAL || k == VALUE_BOOL) return x->real == y->real;  // NaN is never equal; +0 equals -0
  if (k == VALUE_INT32 || k == VALUE_INT64 || k == VALUE_REF) return JS_NumericValue(x) == JS_NumericValue(y);
  return SameTextNullOrObject(x, y);
}

int32_t Convert(RValue* v, bool toNumber, const char* failure) {
  RValue converted;
  int32_t status = toNumber ? JS_ToNumber(&converted, v, false) : F_JS_ToPrimitive(&converted, v, 0);
  if (status != JS_OK) {
    Error_Report("%s", failure);
    return status;
  }
  *v = std::move(converted);
  return JS_OK;
}

}  // namespace

int32_t JS_AbstractEquals(double* out, const RValue* xIn, const RValue* yIn) {
  RValue x = *xIn;
  RValue y = *yIn;
  for (;;) {
    uint32_t kx = KindOf(&x);
    uint32_t ky = KindOf(&y);
    int32_t status = JS_OK;
    if (kx == ky) {
      *out = SameKindEquals(&x, &y) ? 1.0 : 0.0;
      return JS_OK;
    }
    if ((kx == VALUE_REAL && ky == VALUE_STRING) || ky == VALUE_BOOL) {
      status = Convert(&y, true, "Failed to convert right-hand-side of == to a number.");
    } else if ((kx == VALUE_STRING && ky == VALUE_REAL) || kx == VALUE_BOOL) {
      status = Convert(&x, true, "Failed to convert left-hand-side of == to a number.");
    } else if ((kx == VALUE_UNDEFINED && ky == VALUE_NULL) || (kx == VALUE_NULL && ky == VALUE_UNDEFINED)) {
      *out = 1.0;
      return JS_OK;
    } else if ((kx == VALUE_REAL || kx == VALUE_STRING) && ky == VALUE_OBJECT) {
      status = Convert(&y, false, "Failed to convert right-hand-side of == to a primitive.");
    } else if (kx == VALUE_OBJECT && (ky == VALUE_REAL || ky == VALUE_STRING)) {
      status = Convert(&x, false, "Failed to convert left-hand-side of == to a primitive.");
    } else {
      *out = 0.0;
      return JS_OK;
    }
    if (status != JS_OK) return status;
  }
}

namespace {

bool StartsWith(const char* text, const char* prefix) {
  return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

uint32_t NextCodePoint(const unsigned char** p) {
  uint32_t c = **p;
  int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
  c &= n == 1 ? 0x7F : n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07;
  for (int i = 1; i < n && (*p)[i]; ++i) c = (c << 6) | ((*p)[i] & 0x3F);
  *p += n;
  return c;
}

// a < b for texts neither of which is a prefix of the other.
bool TextLess(const char* a, const char* b) {
  const unsigned char* pa = reinterpret_cast<const unsigned char*>(a);
  const unsigned char* pb = reinterpret_cast<const unsigned char*>(b);
  for (;;) {
    if (*pa == 0) {
      Error_Report("I don't think we should get here...");
      return true;
    }
    uint32_t ca = NextCodePoint(&pa);
    uint32_t cb = NextCodePoint(&pb);
    if (ca != cb) return ca < cb;
  }
}

int32_t Primitive(RValue* out, const RValue* v) {
  int32_t status = F_JS_ToPrimitive(out, v, 0);
  if (status == JS_FAILED) Error_Report("Comparison failed to convert left argument to primitive value.");
  return status;
}

void SetBool(RValue* out, bool b) {
  RValue_AssignBool(out, b);
}

}  // namespace

int32_t JS_AbstractRelational(RValue* out, const RValue* x, const RValue* y, bool leftFirst) {
  RValue px, py;
  int32_t status = leftFirst ? Primitive(&px, x) : Primitive(&py, y);
  if (status != JS_OK) return status;
  status = leftFirst ? Primitive(&py, y) : Primitive(&px, x);
  if (status != JS_OK) return status;
  if (KindOf(&px) == VALUE_STRING && KindOf(&py) == VALUE_STRING) {
    const char* a = TextOf(&px);
    const char* b = TextOf(&py);
    if (StartsWith(a, b)) {
      SetBool(out, false);
    } else if (StartsWith(b, a)) {
      SetBool(out, true);
    } else {
      SetBool(out, TextLess(a, b));
    }
    return JS_OK;
  }
  RValue nx, ny;
  if ((status = JS_ToNumber(&nx, &px, false)) != JS_OK) return status;
  if ((status = JS_ToNumber(&ny, &py, false)) != JS_OK) return status;
  double a = JS_NumericValue(&nx);
  double b = JS_NumericValue(&ny);
  if (std::isnan(a) || std::isnan(b)) {
    RValue_AssignUndefined(out);
  } else {
    SetBool(out, a < b);  // the infinities order themselves under <
  }
  return JS_OK;
}

bool JS_StrictEquals(const RValue* x, const RValue* y) {
  uint32_t kx = KindOf(x);
  uint32_t ky = KindOf(y);
  if (IsNumberLike(kx) && IsNumberLike(ky)) return JS_NumericValue(x) == JS_NumericValue(y);
  return kx == ky && SameTextNullOrObject(x, y);
}

bool JS_SameValue(const RValue* x, const RValue* y) {
  uint32_t kx = KindOf(x);
  if (kx != KindOf(y)) return false;
  switch (kx) {
    case VALUE_REAL:
    case VALUE_BOOL:
    case VALUE_INT32:
    case VALUE_INT64:
    case VALUE_REF:
      return JS_NumericValue(x) == JS_NumericValue(y);
    default:
      return SameTextNullOrObject(x, y);
  }
}

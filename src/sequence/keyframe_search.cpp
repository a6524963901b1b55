// The searches every consumer of a track's keyframes shares. A keyframe
// holds the positions from its key over its span: its length, or, stretched,
// up to the next keyframe's key (the last one, stretched, holds every later
// position). An entry a script view put there that is not a keyframe of the
// store's class has a NaN key and length, so it matches nothing.
#include <cmath>
#include <limits>

#include "sequence/sequence.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float KeyOf(const CKeyFrameStore& s, int32_t i) {
  const Keyframe* f = s.At(i);
  return f ? f->key : kNaN;
}
float LengthOf(const CKeyFrameStore& s, int32_t i) {
  const Keyframe* f = s.At(i);
  return f ? f->length : kNaN;
}
bool StretchOf(const CKeyFrameStore& s, int32_t i) {
  const Keyframe* f = s.At(i);
  return f && f->stretch;
}

float SpanOf(const CKeyFrameStore& s, int32_t i) {
  if (!StretchOf(s, i)) return LengthOf(s, i);
  if (i + 1 >= s.GetKeyframeCount()) return std::numeric_limits<float>::infinity();
  return KeyOf(s, i + 1) - KeyOf(s, i);
}

bool Holds(const CKeyFrameStore& s, int32_t i, float h) {
  const float key = KeyOf(s, i);
  return key <= h && h < key + SpanOf(s, i);
}

// The last keyframe whose key is at most x (inclusive) or below x.
int32_t LastKeyBefore(const CKeyFrameStore& s, float x, bool inclusive) {
  int32_t lo = 0, hi = s.GetKeyframeCount(), mid = hi / 2;
  while (mid != lo) {
    const float key = KeyOf(s, mid);
    if (inclusive ? key <= x : key < x)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  return mid;
}

}  // namespace

int32_t CKeyFrameStore::GetKeyframeIndexAt(float head, float sequenceLength) const {
  const int32_t n = GetKeyframeCount();
  if (n == 0) return -1;
  int32_t lo = 0, hi = n, mid = n / 2;
  while (mid != lo) {
    if (Holds(*this, mid, head)) return mid;
    if (KeyOf(*this, mid) <= head)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (Holds(*this, mid, head)) return mid;
  // A head standing on the sequence's end still finds a last keyframe that
  // ends exactly there.
  if (mid == n - 1 && head == sequenceLength && KeyOf(*this, mid) + SpanOf(*this, mid) == sequenceLength)
    return mid;
  return -1;
}

float CKeyFrameStore::GetKeyframeSpan(int32_t index, float end) const {
  const int32_t n = GetKeyframeCount();
  if (index < 0 || index >= n) return 0;
  if (!StretchOf(*this, index)) return LengthOf(*this, index);
  const float next = index + 1 < n ? KeyOf(*this, index + 1) : end;
  return next - KeyOf(*this, index) - 1;
}

bool CKeyFrameStore::GetKeyframeIndexRange(float a, float b, int32_t* start, int32_t* end, float direction,
                                           bool includeEnd, float sequenceLength) const {
  const int32_t n = GetKeyframeCount();
  if (n == 0) return false;
  const float lo = std::fmin(a, b), hi = std::fmax(a, b);
  bool loIn, hiIn;
  if (direction > 0) {
    loIn = true;
    hiIn = includeEnd && hi == sequenceLength;
  } else {
    hiIn = true;
    loIn = includeEnd && lo == 0;
  }
  const float first = KeyOf(*this, 0);
  if (hiIn ? first > hi : first >= hi) return false;
  if (!StretchOf(*this, n - 1)) {
    const float lastEnd = KeyOf(*this, n - 1) + LengthOf(*this, n - 1);
    if (lo > lastEnd || (lo == lastEnd && !loIn)) return false;
  }
  int32_t s = LastKeyBefore(*this, lo, true);
  const float sEnd = KeyOf(*this, s) + LengthOf(*this, s);
  if (lo > sEnd || (lo == sEnd && !loIn)) ++s;
  const int32_t e = LastKeyBefore(*this, hi, hiIn);
  if (e < s) return false;
  if (a > b) {
    *start = e;
    *end = s;
  } else {
    *start = s;
    *end = e;
  }
  return true;
}

bool CKeyFrameStore::GetKeyframeIndexRanges(int32_t loopMode, float rate, float sequenceLength, float from,
                                            float to, float direction, int32_t starts[2], int32_t ends[2],
                                            bool includeEnd, bool wrapped) const {
  starts[0] = starts[1] = ends[0] = ends[1] = -1;
  const float L = sequenceLength;
  bool any = false;
  auto range = [&](float x, float y, int slot, float dir, bool flag, float len) {
    if (GetKeyframeIndexRange(x, y, &starts[slot], &ends[slot], dir, flag, len)) any = true;
  };
  switch (loopMode) {
    case 0:
      range(from, to, 0, direction, includeEnd, L);
      break;
    case 1:
      if (direction > 0) {
        if (!wrapped && from <= to) {
          range(from, to, 0, direction, includeEnd, L);
        } else {
          if (!(includeEnd && from == L)) range(from, L, 0, direction, includeEnd, L);
          range(0, to, 1, direction, includeEnd, L);
        }
      } else {
        if (!wrapped && to <= from) {
          range(from, to, 0, direction, includeEnd, L);
        } else {
          if (!(includeEnd && from == 0)) range(from, 0, 0, direction, includeEnd, L);
          range(L, to, 1, direction, includeEnd, L);
        }
      }
      break;
    case 2: {
      const float step = rate > 0 ? 1.0f / rate : 0.0f;
      if (direction > 0) {
        if (!wrapped && from <= to && 0.99f * step <= to - from) {
          range(from, to, 0, direction, false, -1);
        } else {
          if (!(includeEnd && from <= 0)) range(from, 0, 0, -direction, false, -1);
          range(0, to, 1, direction, includeEnd, L);
        }
      } else {
        if (!wrapped && to <= from && 0.99f * step <= from - to) {
          range(from, to, 0, direction, false, -1);
        } else {
          if (!(includeEnd && from >= L)) range(from, L, 0, -direction, false, -1);
          range(L, to, 1, direction, includeEnd, L);
        }
      }
      break;
    }
    default:
      return false;
  }
  return any;
}

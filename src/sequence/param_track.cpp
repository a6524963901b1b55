// Values of real and colour tracks from their cache rows.
#include <algorithm>
#include <cstring>

#include "core/errors/console.h"
#include "sequence/sequence.h"
#include "sequence/sequence_math.h"

namespace {

bool HasCurve(const CCurveKey* k) {
  return k->curve != -1 || k->embeddedCurve != nullptr;
}

CAnimCurve* CurveOf(const CCurveKey* k) {
  if (k->hasEmbeddedCurve) return k->embeddedCurve;
  return CAnimCurveManager::Get().GetCurveFromID(k->curve);
}

// The byte of a packed colour that feeds channel c (0 alpha, 1 red, 2 green,
// 3 blue), as 0..1.
float ColourChannel(int32_t colour, int32_t c) {
  const uint32_t w = static_cast<uint32_t>(colour);
  uint32_t byte = 0;
  switch (c) {
    case 0:
      byte = w >> 24;
      break;
    case 1:
      byte = w & 0xFF;
      break;
    case 2:
      byte = (w >> 8) & 0xFF;
      break;
    case 3:
      byte = (w >> 16) & 0xFF;
      break;
    default:
      break;
  }
  return static_cast<float>(byte / 255.0);
}

// A channel value 0..1 as a colour byte; below 0 (and NaN) is 0, from 1 on
// it is 255.
uint32_t ColourByte(float v) {
  const int32_t k = Sequence_WholePart(static_cast<double>(v) * 255.0);
  return static_cast<uint32_t>(std::clamp(k, 0, 255));
}

}  // namespace

void CAnimCurve::AddToCacheRow(CSequenceParameterTrack* track, int32_t curveChannel, int32_t row, float start,
                               float span, float scale) {
  CAnimCurveChannel* ch = channels[static_cast<size_t>(curveChannel)];
  if (!ch) return;
  if (ch->NeedsRebuild()) {
    ch->RebuildSamples();
    ch->changeStamp = SequenceChangeCounter();
  }
  for (const CurveSample& s : ch->samples) *track->AddCacheEntry(row) = {start + span * s.x, scale * s.y};
}

bool CSequenceParameterTrack::IsStoreDirty(int32_t since) {
  return keyframeStore && keyframeStore->IsDirty(since);
}

int32_t CSequenceParameterTrack::GetStoreStamp() const {
  return keyframeStore ? keyframeStore->changeStamp : -1;
}

SequenceCacheEntry* CSequenceParameterTrack::AddCacheEntry(int32_t row) {
  ++cacheRowLengths[static_cast<size_t>(row)];
  return &cacheRows[static_cast<size_t>(row)].emplace_back(SequenceCacheEntry{0, 0});
}

void CSequenceParameterTrack::BuildCacheRow(int32_t c, float L) {
  if (c < 0) return;
  if (c >= cacheRowCount) {
    cacheRowCount = c + 1;
    cacheRowLengths.resize(static_cast<size_t>(cacheRowCount), -1);
    cacheRows.resize(static_cast<size_t>(cacheRowCount));
  }
  cacheRows[static_cast<size_t>(c)].clear();
  cacheRowLengths[static_cast<size_t>(c)] = 0;
  const float E = L + 1;
  const CKeyFrameStore* store = keyframeStore;
  const int32_t n = store ? store->GetKeyframeCount() : 0;
  const bool colour = IsColour();
  for (int32_t i = 0; i < n; ++i) {
    const Keyframe* K = store->At(i);
    if (!K) continue;
    const Keyframe* next = i + 1 < n ? store->At(i + 1) : nullptr;
    const bool last = i == n - 1;
    const CCurveKey* key = nullptr;
    if (CTrackKeyBase* own = K->GetKey(c)) {
      key = static_cast<CCurveKey*>(own);
    } else if (CTrackKeyBase* first = K->GetFirstChannelKey()) {
      key = static_cast<CCurveKey*>(first);
      if (!colour && !HasCurve(key)) key = nullptr;
    }
    if (!key) continue;
    if (!HasCurve(key)) {
      const float v = colour ? ColourChannel(static_cast<const CColorTrackKey*>(key)->colour, c)
                             : static_cast<const CRealTrackKey*>(key)->value;
      *AddCacheEntry(c) = {K->key, v};
      const float earlier = colour ? 1.0f : 0.0f;  // a colour holds one frame less
      if (!K->stretch) {
        if (K->length > 1) *AddCacheEntry(c) = {K->key + K->length - earlier, v};
      } else if (!last) {
        if (next && next->key > K->key + 1) *AddCacheEntry(c) = {next->key - earlier, v};
      } else if (E - K->key > 1) {
        *AddCacheEntry(c) = {E, v};
      }
      continue;
    }
    int32_t span = Sequence_WholePart(K->length);
    if (K->stretch) {
      if (last) {
        if (E <= 0) continue;
        span = Sequence_WholePart(static_cast<double>(E) - K->key);
      } else if (next && next->key > K->key) {
        span = Sequence_WholePart(static_cast<double>(next->key) - K->key);
      }
    }
    CAnimCurve* curve = CurveOf(key);
    if (!curve) {
      DebugConsole->Output("Could not find anim curve.\n");
      continue;
    }
    const int32_t count = static_cast<int32_t>(curve->channels.size());
    const int32_t curveChannel = c < count ? c : count - 1;
    if (curveChannel < 0) continue;
    curve->AddToCacheRow(this, curveChannel, c, K->key, static_cast<float>(span),
                         colour ? 1.0f / 255.0f : 1.0f);
  }
}

bool CSequenceParameterTrack::SampleChannel(int32_t c, float h, float L, float* out) {
  if (c < 0) return false;
  bool rebuild = c >= cacheRowCount || cacheRowLengths[static_cast<size_t>(c)] <= 0;
  if (!rebuild && checkedStamp < SequenceChangeCounter()) {
    rebuild = IsStoreDirty(changeStamp);
    checkedStamp = SequenceChangeCounter();
  }
  if (rebuild) {
    const int32_t rows = std::max(cacheRowCount, c + 1);
    for (int32_t i = 0; i < rows; ++i)
      if (i == c || i >= cacheRowCount || cacheRowLengths[static_cast<size_t>(i)] != -1) BuildCacheRow(i, L);
    changeStamp = std::max(changeStamp, GetStoreStamp());
  }
  const std::vector<SequenceCacheEntry>& row = cacheRows[static_cast<size_t>(c)];
  const size_t n = row.size();
  if (n == 0) return false;
  if (h < row.front().position) {
    *out = row.front().value;
    return true;
  }
  if (h > row.back().position) {
    *out = row.back().value;
    return true;
  }
  size_t lo = 0, hi = n, mid = n / 2;
  while (mid != lo) {
    if (row[mid].position <= h)
      lo = mid;
    else
      hi = mid;
    mid = (lo + hi) / 2;
  }
  if (interpolation != 0 && mid + 1 < n) {
    const SequenceCacheEntry& a = row[mid];
    const SequenceCacheEntry& b = row[mid + 1];
    const float d = b.position - a.position;
    const float t = d > 0 ? (h - a.position) / d : 0.0f;
    *out = (1 - t) * a.value + t * b.value;
  } else {
    *out = row[mid].value;
  }
  return true;
}

bool CSequenceParameterTrack::GetValue(int32_t channel, float head, float L, void* out) {
  if (!IsEnabled() || !keyframeStore || keyframeStore->GetKeyframeCount() == 0) return false;
  if (!IsColour()) {
    float v;
    if (!SampleChannel(channel, head, L, &v)) return false;
    std::memcpy(out, &v, sizeof v);
    return true;
  }
  uint32_t k[4];
  for (int32_t c = 0; c < 4; ++c) {
    float v = 1.0f;
    if (!SampleChannel(c, head, L, &v)) return false;
    k[c] = ColourByte(v);
  }
  const uint32_t packed = k[0] << 24 | k[3] << 16 | k[2] << 8 | k[1];
  std::memcpy(out, &packed, sizeof packed);
  return true;
}

bool CSequenceParameterTrack::IntegrateChannel(int32_t c, float a, float b, float* out) const {
  if (!out || !IsEnabled() || !keyframeStore || keyframeStore->GetKeyframeCount() == 0) return false;
  if (c < 0 || c >= cacheRowCount || cacheRows[static_cast<size_t>(c)].empty()) return false;
  const std::vector<SequenceCacheEntry>& e = cacheRows[static_cast<size_t>(c)];
  if (b - a <= 0) {
    *out = 0;
    return true;
  }
  if (e.size() == 1) {
    *out = (b - a) * e[0].value;
    return true;
  }
  double sum = 0;
  const double before = (std::min(e[0].position, b) - a) * static_cast<double>(e[0].value);
  if (before > 0) sum += before;
  size_t i = 1;
  for (; i < e.size() && b > e[i - 1].position; ++i) {
    const SequenceCacheEntry& p = e[i - 1];
    const SequenceCacheEntry& q = e[i];
    if (q.position > a) {
      const double s = std::max(a, p.position), t = std::min(q.position, b);
      const double w = t - s;
      if (w > 0) {
        if (interpolation == 0) {
          sum += w * p.value;
        } else {
          const double slope =
              (static_cast<double>(q.value) - p.value) / (static_cast<double>(q.position) - p.position);
          const double start = p.value + slope * (s - p.position);
          sum += start * w + slope * w * w / 2;
        }
      }
    }
    if (q.position >= b) break;
  }
  // Past the last entry reached the value holds.
  const SequenceCacheEntry& reached = e[std::min(i, e.size() - 1)];
  if (b > reached.position) sum += (b - std::max(a, reached.position)) * static_cast<double>(reached.value);
  *out = sum < 0 ? 0.0f : static_cast<float>(sum);
  return true;
}

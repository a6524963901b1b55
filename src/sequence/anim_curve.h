#pragma once
// Animation curves: named assets of channels, each an ordered list of points
// (posx in 0..1, value) joined linearly, by a centripetal Catmull-Rom spline
// or by cubic Bezier segments. Curves, channels and points are collected,
// change-stamped, script-visible objects.
//
// A channel never interpolates its points directly: it keeps a sample cache
// (a polyline of (x, y) pairs) built from the points by its type, rebuilt
// lazily when a point has changed since the cache was built (the change
// stamps of sequence_base.h), and looks values up in that polyline.
//
// The curve table: a curve's id is its slot; slots are reused lowest first.
// While a curve is in the table the keep-alive container holds it; taking it
// out only drops that hold, the collector frees it once unreferenced. An
// unheld curve (a copy read back from a saved state) has a slot but no hold:
// it is found by its id while something else keeps it, and its slot is
// freed when the collector condemns it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sequence/sequence_base.h"

constexpr int32_t OBJECT_KIND_ANIMCURVE = 11;
constexpr int32_t OBJECT_KIND_ANIMCURVE_CHANNEL = 12;
constexpr int32_t OBJECT_KIND_CURVE_POINT = 13;

// Channel types; any other value builds like linear.
constexpr int32_t ANIMCURVE_LINEAR = 0;
constexpr int32_t ANIMCURVE_SMOOTH = 1;
constexpr int32_t ANIMCURVE_BEZIER = 2;

class CCurvePoint : public CSequenceBaseClass {
 public:
  CCurvePoint();

  float posx = 0, value = 0;
  // Offsets from the point itself, read by Bezier channels only.
  float inHandleX = 0, inHandleY = 0, outHandleX = 0, outHandleY = 0;
};

struct CurveSample {
  float x, y;
};

class CAnimCurveChannel : public CSequenceBaseClass {
 public:
  CAnimCurveChannel();
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  // Rebuilds the cache when a point changed since it was built.
  void UpdateDirtyState() override;

  // The value at x (clamped to 0..1), from the cache rebuilt when stale. A
  // cache of one sample gives its y, an empty one 0.
  float Evaluate(float x);
  // True when the cache is empty or a point changed since it was built.
  bool NeedsRebuild();
  // Empties the cache and builds it anew from the points by the type;
  // changeStamp becomes the newest of its own and its points'.
  void RebuildSamples();
  // Empties the cache (its storage stays), as a change of type, iterations
  // or points does.
  void ClearSamples() { samples.clear(); }

  // The channel's points become these (each may be null); write barriers.
  void SetPoints(std::vector<CCurvePoint*> list);
  const char* Name() const { return name ? name->c_str() : nullptr; }

  std::optional<std::string> name;
  int32_t type = ANIMCURVE_LINEAR;
  int32_t iterations = 16;  // samples per segment (Bezier: twice as many)
  std::vector<CCurvePoint*> points;
  std::vector<CurveSample> samples;

 private:
  bool SampleCountAllowed(int64_t perSegment) const;
  void BuildCatmullRom();
  void BuildBezier();
};

class CSequenceParameterTrack;

class CAnimCurve : public CSequenceBaseClass {
 public:
  CAnimCurve();
  bool Mark(uint32_t* bitmap, int32_t bitCount) override;
  // A curve still in the table leaves it first.
  void Free() override;
  void ClearWeakRefs() override;
  // Takes the newest stamp of its channels.
  void UpdateDirtyState() override;

  void SetChannels(std::vector<CAnimCurveChannel*> list);
  const char* Name() const { return name ? name->c_str() : nullptr; }
  // Appends the samples of one channel to the track's cache row, x spread
  // over span frames from start and y times scale (samples rebuilt first
  // when stale).
  void AddToCacheRow(CSequenceParameterTrack* track, int32_t curveChannel, int32_t row, float start,
                     float span, float scale);

  int32_t id = -1;  // its slot in the table; -1 until placed there
  std::optional<std::string> name;
  std::vector<CAnimCurveChannel*> channels;
  bool fromDataFile = false;  // such curves cannot be destroyed by script
  bool heldByTable = false;   // the keep-alive container holds it for its slot
};

// The one curve table.
class CAnimCurveManager {
 public:
  static CAnimCurveManager& Get();

  // A new curve in the lowest free slot (the table doubles when full).
  CAnimCurve* CreateCurve();
  // The same without the table's hold on it.
  CAnimCurve* CreateUnheldCurve();
  // Out of the table (nothing for null or a curve it does not hold).
  void DestroyCurve(CAnimCurve* curve);
  CAnimCurve* GetCurveFromID(int32_t id) const;
  bool ContainsCurve(const CAnimCurve* curve) const;
  // For the data-file reader: curve takes slot `slot` (grown to hold it),
  // which must be free.
  void PlaceAt(CAnimCurve* curve, int32_t slot);
  // A curve of the table takes the free slot `slot` as its slot and id.
  void MoveTo(CAnimCurve* curve, int32_t slot);
  // The lowest free slot at or above `from`; the table grows when needed.
  int32_t FreeSlotFrom(int32_t from);
  // Game end: every curve leaves the keep-alive container, the table is
  // emptied to nothing.
  void FreeAll();
  // Removes the curve's slot without touching the container (its Free).
  void Forget(const CAnimCurve* curve);

  int32_t count = 0;
  int32_t Capacity() const { return static_cast<int32_t>(slots_.size()); }

 private:
  void Grow(int32_t atLeast);
  void Occupy(CAnimCurve* curve, int32_t slot);
  void Release(CAnimCurve* curve);
  std::vector<CAnimCurve*> slots_;  // null: a free slot
};

// Game end: the table lets go of every curve.
void AnimCurve_FreeAll();

// For the asset lookups (asset type 12).
bool AnimCurve_Exists(int32_t id);
const char* AnimCurve_GetName(int32_t id);
int32_t AnimCurve_FindByName(const char* name);

// The ACRV chunk at [offset, offset + size) of the file image: i32 (not
// read), i32 count, count u32 curve record offsets. A curve record: u32 name
// offset, u32 (not read), i32 channel count, the channel records back to
// back. A channel record: u32 name offset, i32 type, i32 iterations, i32
// point count, 24 bytes a point (posx, value, in and out handles, floats).
// Every count, offset, text and point block is checked against the file
// first; on damage false with the reason and nothing is made. Curve i takes
// slot and id i; a curve already there moves to the lowest free slot at or
// above the chunk's count.
bool AnimCurve_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);
// One channel record as the file holds it (also the curve data embedded in
// sequences), checked: its name (null: none) and its points' six floats.
struct ChannelRecord {
  const char* name = nullptr;
  int32_t type = 0, iterations = 0;
  std::vector<float> points;  // 6 a point
};
// Reads and checks the record at `at`; *end is where the next one starts.
bool AnimCurve_ReadChannelRecord(std::span<const uint8_t> image, size_t at, ChannelRecord* out, size_t* end,
                                 std::string* error);
// A new channel made from a checked record, each object marked changed.
CAnimCurveChannel* AnimCurveChannel_Make(const ChannelRecord& record);

// Iterations above this are damage in a data file: a cache of more samples
// than the process can hold.
constexpr int32_t kAnimCurveMaxIterations = 65536;
// A smooth or Bezier cache of more samples than this is not built (said on
// the debug console): the channel then evaluates as one without samples.
constexpr int64_t kAnimCurveMaxSamples = int64_t{1} << 24;

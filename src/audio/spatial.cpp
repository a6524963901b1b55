#include "audio/spatial.h"

#include <algorithm>
#include <cmath>

#include "audio/audio.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/gc/keep_alive.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"

namespace {

constexpr char kNoEmitter[] = "Audio emitter with index %d does not exist!\n";

struct Emitter {
  bool live = false;
  SoundPlace place;
};

struct Vec {
  double x, y, z;
};
Vec Sub(Vec a, Vec b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(Vec a, Vec b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
double Length(Vec a) {
  return std::sqrt(Dot(a, a));
}

struct Bus {
  KKObjectBase* object = nullptr;
  std::vector<EffectParams> sent;
};

struct SpatialState {
  std::vector<Emitter> emitters;
  Vec listener{0, 0, 0};
  Vec look{0, 1, 0};
  Vec up{0, 0, 1};
  int32_t model = 0;
  std::vector<Bus> buses;  // [0]: the main bus
};

SpatialState g_s;

double Finite(double x, double fallback = 0) {
  return std::isfinite(x) ? x : fallback;
}

Emitter* Find(int32_t emitter) {
  if (!Audio_IsOn() || emitter < 0 || emitter >= static_cast<int32_t>(g_s.emitters.size())) return nullptr;
  Emitter* e = &g_s.emitters[emitter];
  return e->live ? e : nullptr;
}

// The setters sequences and scripts call raise a script error.
Emitter* FindOrRaise(int32_t emitter) {
  if (!Audio_IsOn()) return nullptr;
  Emitter* e = Find(emitter);
  if (!e) Error_Report(kNoEmitter, emitter);
  return e;
}

// Free and falloff only say so.
Emitter* FindOrSay(int32_t emitter) {
  if (!Audio_IsOn()) return nullptr;
  Emitter* e = Find(emitter);
  if (!e) DebugConsole->Output(kNoEmitter, emitter);
  return e;
}

KKObjectBase* NewObject(int32_t kind) {
  KKObjectBase* o = GC_AllocObject(0, VALUE_UNSET, kind);
  KKObjectBase_InitAsStruct(o);
  return o;
}

// The audio system reads a bus every tick, so it stays until the table is
// reset (shutdown), with sound off too.
KKObjectBase* NewBus() {
  KKObjectBase* bus = NewObject(OBJECT_KIND_AUDIO_BUS);
  ObjectContainer_Add(bus);
  RValue effects;
  RValue_NewArray(&effects, 0);
  KKObjectBase_AddValue(bus, "effects", &effects, 0);
  g_s.buses.push_back(Bus{bus, {}});
  return bus;
}

double Member(KKObjectBase* o, const char* name, double fallback) {
  RValue* v = KKObjectBase_FindVarRefByName(o, name);
  if (!v) return fallback;
  uint32_t k = v->Kind();
  if (k != VALUE_REAL && k != VALUE_INT32 && k != VALUE_INT64 && k != VALUE_BOOL) return fallback;
  return Finite(RValue_AsReal(v), fallback);
}

// The bus's effects as they stand in its `effects` array.
std::vector<EffectParams> ReadChain(KKObjectBase* bus) {
  std::vector<EffectParams> chain;
  RValue* effects = KKObjectBase_FindVarRefByName(bus, "effects");
  if (!effects || effects->Kind() != VALUE_ARRAY || !effects->array) return chain;
  RValueArray* a = effects->array;
  for (int32_t i = 0; i < a->length; ++i) {
    const RValue& e = a->items[i];
    if (!RValue_IsObjectOfKind(&e, OBJECT_KIND_AUDIO_EFFECT)) continue;
    EffectParams p;
    p.type = static_cast<int32_t>(Member(e.obj, "type", -1));
    p.cutoff = static_cast<float>(Member(e.obj, "cutoff", p.cutoff));
    p.q = static_cast<float>(Member(e.obj, "q", p.q));
    p.size = static_cast<float>(Member(e.obj, "size", p.size));
    p.damp = static_cast<float>(Member(e.obj, "damp", p.damp));
    p.mix = static_cast<float>(Member(e.obj, "mix", p.mix));
    chain.push_back(p);
  }
  return chain;
}

}  // namespace

void Spatial_Reset() {
  for (Bus& b : g_s.buses) ObjectContainer_Remove(b.object);
  g_s = SpatialState{};
}

void Spatial_Start() {
  Spatial_Reset();
  NewBus();
}

int32_t Audio_EmitterCreate() {
  if (!Audio_IsOn()) return -1;
  int32_t index = 0;
  while (index < static_cast<int32_t>(g_s.emitters.size()) && g_s.emitters[index].live) ++index;
  if (index == static_cast<int32_t>(g_s.emitters.size())) g_s.emitters.emplace_back();
  g_s.emitters[index] = Emitter{true, SoundPlace{}};
  return index;
}

bool Audio_EmitterExists(int32_t emitter) {
  return Find(emitter) != nullptr;
}

void Audio_EmitterFree(int32_t emitter) {
  Emitter* e = FindOrSay(emitter);
  if (!e) return;
  e->live = false;
  Audio_StopEmitterVoices(emitter);
}

void Audio_EmitterSetPosition(int32_t emitter, double x, double y, double z) {
  if (Emitter* e = FindOrRaise(emitter)) {
    e->place.x = Finite(x);
    e->place.y = Finite(y);
    e->place.z = Finite(z);
  }
}

void Audio_EmitterSetGain(int32_t emitter, double gain) {
  if (Emitter* e = FindOrRaise(emitter)) e->place.gain = std::max(Finite(gain), 0.0);
}

void Audio_EmitterSetPitch(int32_t emitter, double pitch) {
  if (Emitter* e = FindOrRaise(emitter)) e->place.pitch = std::max(Finite(pitch, 1), 0.0);
}

void Audio_EmitterSetFalloff(int32_t emitter, double reference, double maximum, double factor) {
  if (Emitter* e = FindOrSay(emitter))
    e->place.falloff = Falloff{Finite(reference), Finite(maximum), Finite(factor)};
}

void Audio_EmitterSetBus(int32_t emitter, KKObjectBase* bus) {
  Emitter* e = FindOrRaise(emitter);
  if (!e) return;
  int32_t index = Audio_BusIndex(bus);
  if (index < 0) {
    Error_Report("audio_emitter_bus: argument 2 is not an audio bus");
    return;
  }
  e->place.bus = index;
}

bool Audio_EmitterPlace(int32_t emitter, SoundPlace* out) {
  Emitter* e = Find(emitter);
  if (e) *out = e->place;
  return e != nullptr;
}

EmitterCensus Audio_EmitterCensus() {
  EmitterCensus c;
  c.length = static_cast<int32_t>(g_s.emitters.size());
  for (int32_t i = 0; i < c.length; ++i) {
    if (!g_s.emitters[i].live) continue;
    ++c.live;
    c.highest = i;
  }
  return c;
}

void Audio_ListenerPosition(double x, double y, double z) {
  g_s.listener = {Finite(x), Finite(y), Finite(z)};
}

void Audio_ListenerOrientation(double lookX, double lookY, double lookZ, double upX, double upY, double upZ) {
  g_s.look = {Finite(lookX), Finite(lookY), Finite(lookZ)};
  g_s.up = {Finite(upX), Finite(upY), Finite(upZ)};
}

bool Audio_SetFalloffModel(int32_t model) {
  if (model < 0 || model > 8) return false;
  g_s.model = model;
  return true;
}

int32_t Audio_FalloffModel() {
  return g_s.model;
}

// Models: 0 none; 1, 2 inverse distance (2 clamped); 3, 4 linear distance;
// 5, 6 exponent distance; 7, 8 are accepted and attenuate nothing.
double Audio_FalloffGain(int32_t model, double d, const Falloff& f) {
  const double ref = f.reference, max = f.maximum, k = f.factor;
  bool clamped = model == 2 || model == 4 || model == 6;
  if (clamped) {
    if (max < ref) return 1;  // no range to clamp to
    d = std::min(std::max(d, ref), max);
  }
  double g = 1;
  switch (model) {
    case 1:
    case 2: {
      double denom = ref + k * (d - ref);
      g = denom > 0 ? ref / denom : 1;
      break;
    }
    case 3:
    case 4:
      d = std::min(d, max);
      g = max > ref ? 1 - k * (d - ref) / (max - ref) : (d < max ? 1 : 0);
      break;
    case 5:
    case 6:
      g = ref > 0 && d > 0 ? std::pow(d / ref, -k) : 1;
      break;
    default:
      break;
  }
  if (!std::isfinite(g)) g = 1;
  return std::min(std::max(g, 0.0), 1.0);
}

void Audio_PlaceGains(const SoundPlace& p, float* left, float* right) {
  Vec to = Sub(Vec{p.x, p.y, p.z}, g_s.listener);
  double distance = Length(to);
  double gain = p.gain * Audio_FalloffGain(g_s.model, distance, p.falloff);
  // The view's right: up x forward, as the camera's look-at builds it.
  Vec rightAxis = Cross(g_s.up, g_s.look);
  double rl = Length(rightAxis);
  double side = 0;
  if (distance > 0 && rl > 0) side = std::min(std::max(Dot(to, rightAxis) / (distance * rl), -1.0), 1.0);
  double angle = (side + 1) * 0.7853981633974483;
  *left = static_cast<float>(gain * std::cos(angle));
  *right = static_cast<float>(gain * std::sin(angle));
}

KKObjectBase* AudioBus_GetMain() {
  return g_s.buses.empty() ? nullptr : g_s.buses[0].object;
}

// Entry 0 is the main bus whatever was made first.
KKObjectBase* Audio_BusCreate() {
  if (g_s.buses.empty()) NewBus();
  return NewBus();
}

KKObjectBase* Audio_EffectCreate(int32_t type) {
  KKObjectBase* e = NewObject(OBJECT_KIND_AUDIO_EFFECT);
  EffectParams d;
  e->AddReal("type", type, 0);
  if (type == EFFECT_LOWPASS) {
    e->AddReal("cutoff", d.cutoff, 0);
    e->AddReal("q", d.q, 0);
  } else if (type == EFFECT_REVERB) {
    e->AddReal("size", d.size, 0);
    e->AddReal("damp", d.damp, 0);
    e->AddReal("mix", d.mix, 0);
  }
  return e;
}

int32_t Audio_BusIndex(KKObjectBase* bus) {
  if (!bus) return -1;
  for (size_t i = 0; i < g_s.buses.size(); ++i)
    if (g_s.buses[i].object == bus) return static_cast<int32_t>(i);
  return -1;
}

void Audio_ChangedChains(std::vector<std::pair<int32_t, std::vector<EffectParams>>>* out) {
  for (size_t i = 0; i < g_s.buses.size(); ++i) {
    Bus& b = g_s.buses[i];
    std::vector<EffectParams> chain = ReadChain(b.object);
    if (chain == b.sent) continue;
    b.sent = chain;
    out->emplace_back(static_cast<int32_t>(i), std::move(chain));
  }
}

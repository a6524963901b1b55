#pragma once
// Effect descriptions: what a layer filter or effect is called, which kind
// it is (a filter shader or an effect constructor script) and the
// parameters it takes with their types, defaults, ranges and sampler
// options. They come as JSON texts from the FEDS chunk, from "<name>_info"
// globals, or are made by default from the name alone.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr int32_t kEffectKindNone = 0, kEffectKindFilter = 1, kEffectKindEffect = 2;
constexpr int32_t kEffectParamNone = 0, kEffectParamFloat = 1, kEffectParamInt = 2, kEffectParamBool = 3,
                  kEffectParamSampler = 4;

// The most values a parameter can carry; one asking for more carries none.
constexpr int32_t kEffectMaxValues = 4096 * 4;

// One value of a parameter: numbers (floats already rounded to 32 bits,
// ints to 32-bit integers, bools to 0 or 1) or a sampler's sprite name.
struct EffectValue {
  double number = 0;
  std::string text;
};

struct EffectParam {
  std::string name;
  std::string displayName;
  int32_t type = kEffectParamNone;
  int32_t elements = 0;
  int32_t arraySize = 0;
  // Each holds ValueCount() values, or is empty when the description gave
  // none (min and max are zeros for types other than float and int).
  std::vector<EffectValue> defaults, minValues, maxValues;
  bool repeat = false;
  bool filter = false;

  // elements x max(arraySize, 1), 0 for a type that carries no values or
  // past kEffectMaxValues.
  int32_t ValueCount() const;
};

struct EffectInfo {
  std::string name;
  std::string displayName;
  // Kind 2: the constructor script's name (the effect's own); otherwise the
  // shader asset's, the name followed by "_shader".
  std::string target;
  int32_t kind = kEffectKindNone;
  std::vector<EffectParam> params;

  // The parameter of that name, or null.
  const EffectParam* FindParam(const char* paramName) const;
};

// Fills info from a JSON description; false when the text does not parse
// (the caller raises "JSON parse error"). A text that is no object leaves
// the info empty; a parameter that is no object is skipped with
// "Malformed parameter in filter/effect %s\n" on the output console.
bool EffectInfo_ParseJSON(const char* text, EffectInfo* info);
// The info of an effect nobody described: names starting with "effect_" or
// "_effect_" are effect scripts, all others filters.
void EffectInfo_MakeDefault(const char* name, EffectInfo* info);
// The target of a kind for a name.
std::string EffectInfo_TargetFor(const std::string& name, int32_t kind);

// The FEDS chunk: word 0 unread, word 1 the count, then that many entry
// offsets; an entry is {name offset, JSON text offset}; offsets count from
// the start of the image. Each entry's info is stored under its name
// (replacing one of the same name). False with the reason when an offset
// or text lies outside the image or a text does not parse; entries read
// before it stay.
bool FEDS_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error);

// The infos by effect name (the runner's string-keyed map; each entry owns
// its key copy and its info, freed when replaced or cleared). Infos stay
// until the store is cleared with the game data.
void EffectStore_Put(const char* name, EffectInfo* info);
EffectInfo* EffectStore_Find(const char* name);
int32_t EffectStore_Count();
void EffectStore_Clear();

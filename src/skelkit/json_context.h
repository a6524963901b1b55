#pragma once
// Shared helpers of the rig document reader: typed member reads that fail
// with a message naming the place and the member.
#include <json-c/json.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "skelkit/data.h"

namespace skelkit {

class Atlas;
class VertexAttachment;

namespace json {

// Thrown inside the reader only; ReadSkeletonJson turns it into the error
// text.
struct ReadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::string Quote(const std::string& name);
[[noreturn]] void Fail(const std::string& where, const std::string& what);

// Members of `object`; `where` names the object in messages.
json_object* Member(json_object* object, const char* key);
json_object* Array(json_object* object, const char* key, const std::string& where, bool required);
json_object* Element(json_object* array, size_t i, const std::string& where);  // an object element
size_t Length(json_object* array);
std::string Text(json_object* object, const char* key, const std::string& where, bool required,
                 const std::string& fallback = "");
std::string Name(json_object* object, const char* key, const std::string& where);  // required, not empty
float Number(json_object* object, const char* key, const std::string& where, float fallback);
float RequiredNumber(json_object* object, const char* key, const std::string& where);
int Whole(json_object* object, const char* key, const std::string& where, int fallback);
bool Switch(json_object* object, const char* key, const std::string& where, bool fallback);
// [x, y]
void Pair(json_object* object, const char* key, const std::string& where, float* x, float* y);
// A number of an array element.
float NumberAt(json_object* array, size_t i, const std::string& where);
// "#rrggbbaa", or "#rrggbb" with alpha 1.
Color ColourOf(const std::string& text, const std::string& where, bool alpha);
Color Colour(json_object* object, const char* key, const std::string& where, const Color& fallback,
             bool alpha);

// Entry i of a list of named objects, with its name and its place for
// messages (`label` "joint" gives `joint "arm"`); fails when `taken` holds
// for the name.
struct NamedEntry {
  json_object* object;
  std::string name, where;
};
template <typename Taken>
NamedEntry Named(json_object* list, size_t i, const char* listKey, const char* label, Taken taken) {
  json_object* object = Element(list, i, Quote(listKey));
  std::string name = Name(object, "name", std::string(label) + " " + std::to_string(i));
  std::string where = std::string(label) + " " + Quote(name);
  if (taken(name)) Fail(where, "the name is used twice");
  return {object, std::move(name), std::move(where)};
}

// "vertices" or "weighted" of a bounding box, clipping polygon or mesh.
void ReadVertices(json_object* piece, const SkeletonData& data, const std::string& where,
                  VertexAttachment* attachment);
// "outfits" and "defaultOutfit".
void ReadSkins(json_object* root, const Atlas* atlas, SkeletonData* data);
// "motions".
void ReadAnimations(json_object* root, SkeletonData* data);

}  // namespace json
}  // namespace skelkit

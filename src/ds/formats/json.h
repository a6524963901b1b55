#pragma once
// Script values and JSON text, over json-c's objects. Numbers JSON cannot
// hold travel as special strings ("@@nan$$", "@@infinity$$",
// "@@-infinity$$", "@i64@<hex>$i64$"), recognised again by both readers.
#include <cstdint>

#include "core/values/value.h"

struct json_object;
struct KKObjectBase;

// The nesting depth of every parse.
constexpr int kJsonMaxDepth = 128;

// The parsed text, or null on any error (the caller puts the result).
json_object* Json_Parse(const char* text);

// Value -> JSON (null for what JSON cannot hold). Marked map and list
// indices are written as the nested containers; a container met again on
// the current path is written as null. Holds DsMutex.
json_object* RValue_ToJSONObject(const RValue* value);
json_object* Struct_ToJSONObject(KKObjectBase* object);

// JSON -> a new ds_map (nested objects and arrays become marked maps and
// lists); its index.
int32_t DsMap_CreateFromJSONObject(json_object* object);
// -1 when the text is no JSON object; else with index < 0 a new map's
// index, with index >= 0 the members added to that map and -1.
int32_t DsMap_FromJSONText(const char* text, int32_t index);

// JSON -> value (objects become structs of class "___struct___").
void RValue_FromJSONObject(RValue* out, json_object* object);
// out undefined and true for a null text; false when the text does not
// parse.
bool RValue_FromJSONText(RValue* out, const char* text);

// json_encode, json_decode, json_stringify and json_parse.
void Json_RegisterBuiltins();

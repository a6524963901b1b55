#pragma once
// Secure map text: the machine tag's 80 characters (ds/formats/machine_tag.h), then
// the base64 of the map's JSON text with its terminating NUL. The tag only
// binds the text to the machine that wrote it: the map is not encrypted,
// and nothing stops an edited file from loading.
#include <cstdint>

constexpr int32_t kSecureTagLength = 80;

// When index names a map: under DsMutex the text *text held is freed and
// *text becomes a new memory-manager text of the map's JSON; otherwise
// *text is left as it was.
void DsMap_ToJSONText(int32_t index, char** text);

// The secure text of a map (an index naming none stores "{ }") as a new
// memory-manager text; *length its length. Null when no machine tag can be
// built or the text would not fit an int32 length.
char* DsSecure_BuildText(int32_t map, int32_t* length);

// Reads size bytes of secure text: false when it is shorter than the tag or
// the tag is not this machine's; else *mapIndex is the new map's index, or
// -1 when the rest is not base64 of a JSON object.
bool DsSecure_ReadMap(const uint8_t* data, int64_t size, int32_t* mapIndex);

#pragma once
// The sprite table: index -> record and name. Indices never move: deleted
// sprites leave empty slots.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class CSprite;

CSprite* Sprite_Get(int32_t index);
bool Sprite_Exists(int32_t index);
int32_t Sprite_Find(const char* name);
// "<undefined>" for an index out of range or an empty slot.
const char* Sprite_GetName(int32_t index);
int32_t Sprite_Count();
int32_t Sprite_SlotCount();

// The sprite chunk (its payload at `chunk`, `size` bytes) of the game data
// image; offsets count from the image's first byte. False with a reason for
// an entry that runs past the chunk or the image.
bool Sprite_LoadChunk(const uint8_t* image, size_t imageSize, size_t chunk, size_t size, int32_t majorVersion,
                      std::string* error);
// Textures of frames that carry bitmaps (after the device exists).
void Sprite_InitTextures();

int32_t Sprite_CreateEmpty();
// Gives back the newest slot when it is `index` (an add that failed).
void Sprite_ReleaseSlot(int32_t index);
// An empty slot in range gets a fresh record under its old or a new name.
CSprite* Sprite_EnsureRecord(int32_t index);
// Sets the record's index and name and enters the name in the name map.
void Sprite_SetName(int32_t index, const char* name);
// Rebuilds the sprite from a 64 x 64 filled circle drawn through a surface.
int32_t Sprite_CreatePlaceholder(int32_t index);
bool Sprite_Delete(int32_t index);
int32_t Sprite_Duplicate(int32_t index);
bool Sprite_Assign(int32_t destination, int32_t source);
// A sprite whose box or origin changed with no instance-facing caller there
// to tell the instances (an image request or a download finishing): the
// world takes the list at its stages and gives the instances showing them
// new boxes.
void Sprite_NoteGeometryChange(int32_t index);
std::vector<int32_t> Sprite_TakeGeometryChanges();

void Sprite_ResetTable();
void Sprite_FreeAll();
// How many skeleton sprites the data file's sprites left without skeleton
// data since the last Sprite_FreeAll, and the last failure's banner text.
int32_t Sprite_SkeletonFailures(const char** lastText);

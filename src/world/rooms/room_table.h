#pragma once
// The room table: the templates read from the game data (an index may be an
// empty slot), their names, the room order, the running copies and the id
// counters. Run_Room, Room_Exists, Room_First, Room_Last, Room_Next and
// Room_Previous (world/room_hooks.h) read this table.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "world/rooms/room.h"

// Reads the ROOM chunk body at [offset, offset + size) of the image. False,
// with the reason in *error, when an offset, count or text leaves the image
// or the chunk, or a code index names no code entry. Each room's instance
// records are rewritten in place (code indices become registry slots).
bool Room_LoadAll(std::span<uint8_t> image, size_t offset, size_t size, const RoomLoadSettings& settings,
                  std::string* error);

// The room order, from the game header.
void Room_SetOrder(std::span<const int32_t> order);
const std::vector<int32_t>& Room_Order();

CRoom* Room_Get(int32_t index);
// Size of the template array, empty slots included.
int32_t Room_Count();
int32_t Room_CountExisting();
// "<undefined>" for a room that does not exist.
const char* Room_GetName(int32_t index);
// The first index whose room exists and whose name equals name byte for
// byte; -1 when none.
int32_t Room_Find(const char* name);
// A new empty room named "__newroom<index>"; returns its index.
int32_t Room_Add();
// A new room "__newroom<index>" with its own copy of the room's records
// (no instances made); -1 when the room does not exist.
int32_t Room_Duplicate(int32_t index);
// The slot index takes a new room filled from source, whose instances are
// made as at a room start; its name stays. False when either is missing.
bool Room_Assign(int32_t index, int32_t source);

// The running copies, by room index (filled by room starts).
std::vector<CRoom*>& Room_RunningCopies();
// The room being played; null for none.
CRoom* Room_GetCurrent();
void Room_SetCurrent(CRoom* room);

// Shutdown: the current room becomes none, every copy and template is
// destroyed, the order and the names are forgotten.
void Room_FreeAll();
// Before the data file's chunk pass: the templates, names and order go and
// the display state returns to its start.
void Room_ResetTables();

void Room_SetInstanceIdCounter(int32_t value);
void Room_SetTileIdCounter(int32_t value);
int32_t Room_TileIdCounter();
// counter + 1, which the counter keeps.
int32_t Room_NextTileId();

// The game uses layers (the header's major version is 2 or more).
bool Room_UsesLayers();

// The persistent instances carried from the room that ended into the next
// (the room change fills it).
std::vector<CInstance*>& Run_PersistentInstances();

// True when the pointer lies inside the loaded game data image.
bool IsInGameData(const void* pointer);

// Room start: the running copy of the room (a kept persistent copy, else a
// new copy of its template with its instances made) becomes the current
// room, its layers are prepared and the cameras start. Null when the room
// does not exist. The room's events are the caller's.
CRoom* Room_StartRunning(int32_t index);
// Room end: the current room's layers are released and its cameras end; a
// room that is not persistent is destroyed. No room is current after it.
void Room_EndRunning();

// Registers the room builtins of the resource table: 18, or 14 for games
// of the older format (no viewport or camera builtins).
void Room_InitFunctions(bool newFormat);

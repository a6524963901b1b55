#pragma once
// Sequences on rooms and sprites: the hooks the room and sprite readers call.
#include <cstdint>
#include <vector>

struct CRoom;

// Places the listed sequences (indices naming no sequence skipped) on a new
// layer "Sequence" at depth 0; the elements are not prepared here.
void CSequenceManager_AddRoomSequences(CRoom* room, const std::vector<int32_t>& indices);
// The SEQN chunk has been read: lists of rooms read before it are placed.
void Sequence_RoomListsReady();
// Game end: no lists wait, the next game's chunk is not read yet.
void Sequence_ResetRoomLists();
// The room and sprite readers hand their sequence data to this module;
// prepared sequence elements get their instances; the update pass runs the
// sequence update and event members.
void Sequence_InstallHooks();
// Sprites with a frame sequence of their own follow it (instances and
// sprite layer elements); the sprite reader's info gains the first frame.
void Sequence_InstallSpriteHooks();

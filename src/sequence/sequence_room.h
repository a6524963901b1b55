#pragma once
// Sequences on rooms and sprites: rooms' sequence lists, sprites' own
// sequences, and the world's link to this module.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

class CInstance;
struct CLayerSequenceElement;
struct CLayerSpriteElement;
struct CRoom;
struct SpriteInfo;
struct SpriteSequenceOps;

// The SEQN chunk has been read: lists of rooms read before it are placed.
void Sequence_RoomListsReady();
// Game end: no lists wait, the next game's chunk is not read yet.
void Sequence_ResetRoomLists();
// Reads the embedded sequence of every sprite the sprite chunk read with one
// (kept alive, its origin the sprite's). False at the first damaged one, with
// the reason ("a sprite's ...").
bool Sequence_LoadSpriteSequences(std::span<const uint8_t> image, std::string* error);
// What a sprite asks of the sequence this module gave it.
const SpriteSequenceOps* Sequence_SpriteOps();
// The world's link (world/sequence_link.h): rooms hand over their sequence
// lists, prepared sequence elements get their instances, the update pass
// runs the sequence update and event members.
void Sequence_InstallHooks();
// Sprites with a frame sequence of their own follow it (instances and
// sprite layer elements).
void Sequence_InstallSpriteHooks();

// The link's providers, one a field (the field's text says what each does).
// roomList: placed now, or kept until the SEQN chunk has been read.
void Sequence_TakeRoomList(CRoom* room, std::vector<int32_t> indices);
int32_t Sequence_CreateElementInstance(CRoom* room, CLayerSequenceElement* element);
void Sequence_DestroyElementInstance(int32_t instanceId);
// drawElement: Sequence_DrawElement (sequence_draw.h). The stages work on
// the current room.
void Sequence_StepMembers(int32_t number);
void Sequence_UpdateRoom();
void Sequence_AsyncMembers(int32_t number);
void Sequence_SpriteMessageEvents();
bool Sequence_AdvanceInstance(CInstance* instance, const SpriteInfo& sprite);
bool Sequence_ApplyInstancePosition(CInstance* instance, bool jump);
bool Sequence_AdvanceLayerSprite(CLayerSpriteElement* element, double fps);
int32_t Sequence_SpriteFrameKeyframe(int32_t sprite, int32_t k, float* key, float* length);

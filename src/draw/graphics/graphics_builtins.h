#pragma once
// The graphics builtin table: display, draw-state, primitive, colour, text,
// pixel, screen-save and texture builtins, with the surface builtins and the
// places of the builtins whose owners replace the shared stub
// (Code_Function_Replace) when they land: the instances' sprite draws, the
// path draw, the targets, the window mouse and the pixel read (the world's),
// the skeleton and debug-overlay builtins.
// A builtin's position is its index for compiled scripts, so the order of
// registration is fixed.
#include <cstdint>

#include "core/code/builtin_table.h"

class CInstance;

// Appends the whole table; run once by the builtin registration pass.
void Graphics_RegisterBuiltins();
// The "3D.." group: the matrix builtins and the two flushes always; the
// matrix stack, GPU-state and light builtins only for game data of major
// version 2 or more (as the header's reading gave it to the graphics).
void Graphics3D_RegisterBuiltins();

// For the owners of the table's places: replaces the entry of that name
// (keeping its place and count) or, when there is none, appends one.
void Graphics_TakeBuiltin(const char* name, TQL_BuiltinFunction function, int argumentCount);

// The shared bodies: the stub returns the real 0, the no-op leaves the
// result as the caller set it.
struct RValue;
void Graphics_Stub(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Graphics_NoOp(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// tileset_get_uvs and tileset_get_texture, which the tilemap builtins
// register: the tileset's page entry as texture_get_uvs gives it, and as a
// pointer value.
void Graphics_TilesetGetUVs(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Graphics_TilesetGetTexture(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// Settings kept by the table's builtins (main thread).
extern bool DrawEventsEnabled;
extern bool SwfAntiAliasEnabled;
extern float SwfAntiAliasLevel;  // 0..1
extern bool SkeletonBlendModesEnabled;
// The instance whose sprite is being drawn by draw_self and the sprite draws
// that name the instance's own sprite (the world's instance drawing sets it;
// the skeleton sprites draw through it); null otherwise.
extern CInstance* CurrentDrawInstance;

// Direct entries for compiled scripts.
int Colour_GetRed(int colour);
int Colour_GetGreen(int colour);
int Colour_GetBlue(int colour);
int Colour_MakeRGB(int r, int g, int b);  // no masking
void Draw_SetFont(int font);
void Draw_SetHAlign(int align);
void Draw_SetVAlign(int align);
// (Draw_SpriteExt, CInstance::DrawSelf and Surface_SetTarget, the other
// direct entries, are the world's.)

// The surface builtins and the surface drawing builtins.
#include <algorithm>
#include <cstdio>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/debugger_notes.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array.h"
#include "core/values/conversions.h"
#include "core/values/value.h"
#include "draw/graphics/graphics_builtins.h"
#include "draw/graphics/surface.h"
#include "draw/textures/texture_table.h"
#include "ds/language/array_range.h"
#include "gfx/images/png_writer.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/draw_state.h"

namespace {

constexpr int kDebugCategorySurfaces = 4;
constexpr uint32_t kWhite = 0xFFFFFF;

// The debugger's surface notes (kept only while it wants notes).
template <typename... Args>
void DebugMessage(const char* format, Args... args) {
  if (!DebuggerNotes_Wanted()) return;
  char text[128];
  std::snprintf(text, sizeof(text), format, args...);
  DebuggerNotes_Add(kDebugCategorySurfaces, text);
}

// The surface of argument 0; the script error for a missing one.
const Surface* Existing(RValue* args) {
  const Surface* s = GR_Surface_Get(Arg_GetInt32(args, 0));
  if (s == nullptr) Error_Report("Trying to use non-existing surface.");
  return s;
}

void F_SurfaceCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2 || argc > 3) {
    Error_Report("surface_create() - wrong number of arguments");
    return;
  }
  const int w = Arg_GetInt32(args, 0), h = Arg_GetInt32(args, 1);
  if (w <= 0 || h <= 0) {
    Error_Report(
        "Can't create a surface with either a width or height with a value less than or equal to zero");
    return;
  }
  int format = kSurfaceRGBA8;
  if (argc > 2) {
    format = Arg_GetInt32(args, 2);
    if (!GR_Surface_IsValidFormat(format)) {
      Error_Report("Surface can't be created with format %d\n", format);
      return;
    }
    if (!GR_Surface_FormatSupported(format)) {
      Error_Report("Platform doesn't support surface created with format %d\n", format);
      return;
    }
  }
  const int id = GR_Surface_Create(w, h, -1, format);
  RValue_AssignReal(&result, id);
  DebugMessage("Create %ix%i surface (id %i)", w, h, id);
}

void F_SurfaceCreateExt(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, -1);
  Error_Report("surface_create_ext() not supported");
}

void F_SurfaceFree(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  const int id = Arg_GetInt32(args, 0);
  if (id < 0) return;
  if (GR_Surface_IsOnStack(id)) {
    Error_Report(
        "Surface in use via surface_set_target(). It can not be freed until it has been removed from the "
        "surface "
        "stack.");
    return;
  }
  GR_Surface_Free(id, false);
  DebugMessage("Free surface (id %i)", id);
}

void F_SurfaceExists(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (args[0].Kind() == VALUE_REF) {
    RValue_AssignBool(&result, false);
    return;
  }
  RValue_AssignReal(&result, GR_Surface_Exists(Arg_GetInt32(args, 0)) ? 1 : 0);
}

void F_SurfaceResize(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, 0);
  const int id = Arg_GetInt32(args, 0), w = Arg_GetInt32(args, 1), h = Arg_GetInt32(args, 2);
  if (w < 1 || w > 8192 || h < 1 || h > 8192) {
    Error_Report("Invalid surface dimensions");
    return;
  }
  if (id == GR_Surface_ApplicationId()) {
    GR_Surface_RequestApplicationResize(w, h);
    RValue_AssignReal(&result, 1);
    return;
  }
  if (!GR_Surface_Exists(id)) {
    Error_Report("Surface does not exist");
    return;
  }
  if (GR_Surface_Resize(id, w, h)) {
    RValue_AssignReal(&result, 1);
    DebugMessage("Resize surface to %ix%i (id %i)", w, h, id);
  }
}

void F_SurfaceGetWidth(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Surface_GetWidth(Arg_GetInt32(args, 0)));
}

void F_SurfaceGetHeight(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Surface_GetHeight(Arg_GetInt32(args, 0)));
}

void F_SurfaceGetTexture(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_Release(&result);
  result.i64 = GR_Surface_GetTexture(Arg_GetInt32(args, 0));
  result.flags = 0;
  result.kind = VALUE_PTR;
}

void F_SurfaceGetFormat(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Surface_GetFormat(Arg_GetInt32(args, 0)));
}

void F_SurfaceFormatIsSupported(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  const int format = Arg_GetInt32(args, 0);
  RValue_AssignReal(&result, GR_Surface_IsValidFormat(format) && GR_Surface_FormatSupported(format) ? 1 : 0);
}

void F_SurfaceDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  SurfaceDepthEnabled() = !Arg_GetBool(args, 0);
}

void F_SurfaceGetDepthDisable(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, SurfaceDepthEnabled() ? 0 : 1);
}

void F_SurfaceGetTarget(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, GR_Surface_GetTarget());
}

void F_SurfaceGetTargetExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignReal(&result, GR_Surface_GetTargetExt(Arg_GetInt32(args, 0)));
}

// The pixel at (x, y) of the surface as its format's value; false after the
// script error.
bool PixelExt(RValue& result, RValue* args) {
  RValue_AssignReal(&result, 0);
  const Surface* s = Existing(args);
  if (s == nullptr) return false;
  D3DTexture* t = GR_Texture_GetD3D(s->textureId);
  if (t == nullptr) return false;  // no GPU texture: nothing to read
  GR_Batch_Flush();
  uint8_t* pixel = GR_Texture_ReadPixelsEx(t, Arg_GetInt32(args, 1), Arg_GetInt32(args, 2), 1, 1, 0, 0);
  if (pixel == nullptr) return false;
  const bool converted = GR_Surface_PixelToValue(t->format, pixel, &result);
  MemoryManager_Free(pixel);
  if (!converted) {
    Error_Report("F_SurfaceGetPixelExt trying to get pixel from surface with unsupported format %s",
                 GR_Surface_FormatName(t->format));
  }
  return converted;
}

}  // namespace

void GR_Pixel_KeepColour(RValue* value) {
  if (value->Kind() == VALUE_ARRAY)
    ArrayRecord_SetLength(value->array, std::min(value->array->length, 3));
  else
    RValue_AssignReal(value, static_cast<double>(static_cast<uint32_t>(RValue_AsInt64(value)) & 0xFFFFFFu));
}

namespace {

void F_SurfaceGetPixelExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  PixelExt(result, args);
}

void F_SurfaceGetPixel(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  if (PixelExt(result, args)) GR_Pixel_KeepColour(&result);
}

void SavePart(RValue& result, RValue* args, int x, int y, int w, int h, bool whole, const char* message) {
  RValue_AssignReal(&result, -1);
  const Surface* s = Existing(args);
  if (s == nullptr) return;
  D3DTexture* t = GR_Texture_GetD3D(s->textureId);
  if (t == nullptr) return;
  if (t->format != kSurfaceRGBA8) {
    Error_Report(message, GR_Surface_FormatName(t->format), "surface_rgba8unorm");
    return;
  }
  if (whole) x = 0, y = 0, w = s->width, h = s->height;
  if (w <= 0 || h <= 0) return;
  GR_Batch_Flush();
  uint8_t* pixels = GR_Texture_ReadPixelsEx(t, x, y, w, h, 0, 0);
  if (pixels == nullptr) return;
  RValue_AssignReal(&result, write_png_file(Arg_GetString(args, 1), pixels, w, h));
  MemoryManager_Free(pixels);
}

void F_SurfaceSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SavePart(result, args, 0, 0, 0, 0, true, "F_SurfaceSave: surface format is %s but must be %s");
}

void F_SurfaceSavePart(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  SavePart(result, args, Arg_GetInt32(args, 2), Arg_GetInt32(args, 3), Arg_GetInt32(args, 4),
           Arg_GetInt32(args, 5), false, "F_SurfaceSavePart: surface format is %s but must be %s");
}

void F_DrawSurface(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawSimple(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2));
}

void F_DrawSurfaceExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_Draw(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                  Arg_GetFloat(args, 4), Arg_GetFloat(args, 5), Arg_GetUInt32(args, 6),
                  Arg_GetFloat(args, 7));
}

void F_DrawSurfaceStretched(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawStretched(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                           Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), kWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfaceStretchedExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawStretched(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                           Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetUInt32(args, 5),
                           Arg_GetFloat(args, 6));
}

void F_DrawSurfacePart(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawPart(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                      Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                      Arg_GetFloat(args, 6), 1, 1, kWhite, GR_Draw_GetAlpha());
}

void F_DrawSurfacePartExt(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawPart(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                      Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                      Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                      Arg_GetUInt32(args, 9), Arg_GetFloat(args, 10));
}

void F_DrawSurfaceGeneral(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  RValue_AssignUndefined(&result);
  if (Existing(args) == nullptr) return;
  GR_Surface_DrawGeneral(Arg_GetInt32(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                         Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                         Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                         Arg_GetFloat(args, 9), Arg_GetUInt32(args, 10), Arg_GetUInt32(args, 11),
                         Arg_GetUInt32(args, 12), Arg_GetUInt32(args, 13), Arg_GetFloat(args, 14));
}

struct Registration {
  const char* name;
  TQL_BuiltinFunction function;
  int argumentCount;
};

// In the order of the graphics builtin table, which registers them. The
// targets' builtins and the copies (through the target), which save and
// restore cameras, and the tiled draws, which cover the room, are the rooms'
// (world/rooms/surface_targets.h): they take their places.
const Registration kBuiltins[] = {
    {"surface_create", F_SurfaceCreate, -1},
    {"surface_create_ext", F_SurfaceCreateExt, 3},
    {"surface_format_is_supported", F_SurfaceFormatIsSupported, 1},
    {"surface_get_format", F_SurfaceGetFormat, 1},
    {"surface_resize", F_SurfaceResize, 3},
    {"surface_free", F_SurfaceFree, 1},
    {"surface_exists", F_SurfaceExists, 1},
    {"surface_get_width", F_SurfaceGetWidth, 1},
    {"surface_get_height", F_SurfaceGetHeight, 1},
    {"surface_get_texture", F_SurfaceGetTexture, 1},
    {"surface_get_target", F_SurfaceGetTarget, 0},
    {"surface_set_target", Graphics_Stub, 1},
    {"surface_get_target_ext", F_SurfaceGetTargetExt, 1},
    {"surface_set_target_ext", Graphics_Stub, 2},
    {"surface_reset_target", Graphics_Stub, 0},
    {"surface_depth_disable", F_SurfaceDepthDisable, 1},
    {"surface_get_depth_disable", F_SurfaceGetDepthDisable, 0},
    {"draw_surface", F_DrawSurface, 3},
    {"draw_surface_ext", F_DrawSurfaceExt, 8},
    {"draw_surface_stretched", F_DrawSurfaceStretched, 5},
    {"draw_surface_stretched_ext", F_DrawSurfaceStretchedExt, 7},
    {"draw_surface_part", F_DrawSurfacePart, 7},
    {"draw_surface_part_ext", F_DrawSurfacePartExt, 11},
    {"draw_surface_general", F_DrawSurfaceGeneral, 15},
    {"draw_surface_tiled", Graphics_Stub, 3},
    {"draw_surface_tiled_ext", Graphics_Stub, 7},
    {"surface_save", F_SurfaceSave, 2},
    {"surface_save_part", F_SurfaceSavePart, 6},
    {"surface_getpixel", F_SurfaceGetPixel, 3},
    {"surface_getpixel_ext", F_SurfaceGetPixelExt, 3},
    {"surface_copy", Graphics_Stub, 4},
    {"surface_copy_part", Graphics_Stub, 8},
};

}  // namespace

void Surface_InitFunctions() {
  for (const Registration& r : kBuiltins) Code_Function_Add(r.name, r.function, r.argumentCount);
}

#include "gfx/pipeline/vertex_format.h"

#include <memory>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "gfx/display/display.h"
#include "gfx/pipeline/batch.h"
#include "platform/gpu/device.h"

namespace {

constexpr int kBuckets = 128;

struct FormatRegistry {
  // Each bucket keeps its formats in the order they were added.
  std::vector<std::unique_ptr<VertexFormat>> formatRegistry[kBuckets];
  VertexFormat* lastFoundFormat = nullptr;
  std::unique_ptr<VertexFormat> formatUnderConstruction;
  uint32_t nextElementBit = 0;
  int32_t formatCounter = 0;
};

FormatRegistry& Registry() {
  static FormatRegistry registry;
  return registry;
}

std::vector<std::unique_ptr<VertexFormat>>& BucketOf(int32_t id) {
  return Registry().formatRegistry[static_cast<uint32_t>(id) & (kBuckets - 1)];
}

int32_t EndFormat() {
  FormatRegistry& r = Registry();
  std::unique_ptr<VertexFormat> format = std::move(r.formatUnderConstruction);
  format->id = r.formatCounter | kScriptVertexFormatBit;
  ++r.formatCounter;
  VertexFormat_BuildElements(format.get());
  int32_t id = format->id;
  BucketOf(id).push_back(std::move(format));
  r.nextElementBit = 0;
  return id;
}

// Checks shared by every adder; the texts name the builtin.
bool CanAdd(const char* name) {
  FormatRegistry& r = Registry();
  if (!r.formatUnderConstruction) {
    Error_Report("%s(): haven't started a new format.", name);
    return false;
  }
  if (r.nextElementBit == 0) {
    Error_Report("%s(): Too many elements", name);
    return false;
  }
  return true;
}

void Add(const char* name, int type, int usage) {
  if (!CanAdd(name)) return;
  FormatRegistry& r = Registry();
  r.formatUnderConstruction->AddElement(type, usage, r.nextElementBit);
  r.nextElementBit <<= 1;
}

void F_Begin(RValue& result, CInstance*, CInstance*, int argc, RValue*) {
  RValue_AssignReal(&result, -1);
  FormatRegistry& r = Registry();
  if (argc > 0) return Error_Report("vertex_format_begin(): Illegal argument count");
  if (r.formatUnderConstruction) {
    return Error_Report("vertex_format_begin(): Can't start a new format, still creating another one.");
  }
  r.formatUnderConstruction = std::make_unique<VertexFormat>();
  r.nextElementBit = 1;
}

#define KK_NAMED_ADDER(fn, text, type, usage)              \
  void fn(RValue&, CInstance*, CInstance*, int, RValue*) { \
    Add(text, type, usage);                                \
  }
KK_NAMED_ADDER(F_AddPosition, "vertex_format_add_position", 2, 1)
KK_NAMED_ADDER(F_AddPosition3d, "vertex_format_add_position_3d", 3, 1)
KK_NAMED_ADDER(F_AddColour, "vertex_format_add_colour", 5, 2)
KK_NAMED_ADDER(F_AddNormal, "vertex_format_add_normal", 3, 3)
KK_NAMED_ADDER(F_AddTexcoord, "vertex_format_add_textcoord", 2, 4)
#undef KK_NAMED_ADDER

void F_AddCustom(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return Error_Report("vertex_format_add_custom(): Illegal argument count");
  int32_t type = Arg_GetInt32(args, 0);
  int32_t usage = Arg_GetInt32(args, 1);
  if (type < 1 || type > 6) return Error_Report("vertex_format_add_custom(): illegal types");
  if (usage < 1 || usage > 14) return Error_Report("vertex_format_add_custom(): illegal usage");
  // Blend weights and indices travel as texture coordinates.
  if (usage == 5 || usage == 6) usage = 4;
  Add("vertex_format_add_custom", type, usage);
}

void F_End(RValue& result, CInstance*, CInstance*, int, RValue*) {
  if (!Registry().formatUnderConstruction) {
    return Error_Report("vertex_format_end(): Can't end format, you haven't started one yet.");
  }
  RValue_AssignReal(&result, EndFormat());
}

void F_Delete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  GR_Batch_Flush();
  int32_t id = static_cast<int32_t>(Arg_GetUInt32(args, 0));
  auto& bucket = BucketOf(id);
  for (auto it = bucket.begin(); it != bucket.end(); ++it) {
    if ((*it)->id != id) continue;
    if (Registry().lastFoundFormat == it->get()) Registry().lastFoundFormat = nullptr;
    bucket.erase(it);
    return;
  }
}

}  // namespace

bool VertexFormat_Describe(int id, ScriptVertexFormat* out) {
  if (!(id & kScriptVertexFormatBit)) return false;
  VertexFormat* f = VertexFormat_Find(id);
  if (!f) return false;
  out->byte_size = static_cast<int>(f->bytesPerVertex);
  out->usage_mask = f->usageMask;
  out->elements = f->elements.data();
  out->inputs = f->inputElements.data();
  out->count = static_cast<int>(f->inputElements.size());
  return true;
}

gpu::InputLayoutHandle VertexFormat_MakeLayout(int id, gpu::VertexShaderHandle vs) {
  VertexFormat* f = VertexFormat_Find(id);
  gpu::Device* device = GR_D3D_Device();
  gpu::InputLayoutHandle layout;
  if (!f || !device || f->inputElements.empty()) return layout;
  device->CreateInputLayout(f->inputElements.data(), static_cast<int>(f->inputElements.size()), vs, &layout,
                            nullptr);
  return layout;
}

uint32_t VertexFormat_TypeSize(int type) {
  static const uint32_t kSizes[] = {0, 4, 8, 12, 16, 4, 4};
  return type >= 1 && type <= 6 ? kSizes[type] : 0;
}

void VertexFormat::AddElement(int type, int usage, uint32_t bit) {
  uint32_t offset = 0;
  for (const VertexFormatElement& e : elements) offset += VertexFormat_TypeSize(e.type);
  elements.push_back({usage, type, offset, bit});
  ++elementCount;
  elementMask |= bit;
  bytesPerVertex = offset + VertexFormat_TypeSize(type);
  usageMask |= 1u << (usage & 31);
}

VertexFormat* VertexFormat_Find(int32_t id) {
  FormatRegistry& r = Registry();
  if (r.lastFoundFormat && r.lastFoundFormat->id == id) return r.lastFoundFormat;
  for (auto& f : BucketOf(id)) {
    if (f->id == id) return r.lastFoundFormat = f.get();
  }
  return r.lastFoundFormat = nullptr;
}

void VertexFormat_BuildElements(VertexFormat* format) {
  format->inputElements.resize(format->elements.size());
  ::VertexFormat_BuildElements(format->elements.data(), format->elementCount, format->inputElements.data());
}

void VertexFormat_FreeElements(VertexFormat* format) {
  format->inputElements.clear();
}

void VertexFormat_FreeAll() {
  GR_Batch_Flush();
  FormatRegistry& r = Registry();
  for (auto& bucket : r.formatRegistry) bucket.clear();
  r.lastFoundFormat = nullptr;
}

int32_t VertexFormat_Create(const int (*elements)[2], int count) {
  FormatRegistry& r = Registry();
  r.formatUnderConstruction = std::make_unique<VertexFormat>();
  r.nextElementBit = 1;
  for (int i = 0; i < count && r.nextElementBit != 0; ++i) {
    r.formatUnderConstruction->AddElement(elements[i][0], elements[i][1], r.nextElementBit);
    r.nextElementBit <<= 1;
  }
  return EndFormat();
}

void VertexFormat_RegisterBuiltins() {
  Code_Function_Add("vertex_format_begin", F_Begin, 0);
  Code_Function_Add("vertex_format_add_position", F_AddPosition, 0);
  Code_Function_Add("vertex_format_add_position_3d", F_AddPosition3d, 0);
  Code_Function_Add("vertex_format_add_colour", F_AddColour, 0);
  Code_Function_Add("vertex_format_add_color", F_AddColour, 0);
  Code_Function_Add("vertex_format_add_normal", F_AddNormal, 0);
  Code_Function_Add("vertex_format_add_texcoord", F_AddTexcoord, 0);
  Code_Function_Add("vertex_format_add_textcoord", F_AddTexcoord, 0);
  Code_Function_Add("vertex_format_add_custom", F_AddCustom, 2);
  Code_Function_Add("vertex_format_end", F_End, 0);
  Code_Function_Add("vertex_format_delete", F_Delete, 1);
}

// The asset and tag builtins. The asset argument is a name (looked up with
// its type) or an index with a type argument after the tags.
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/values/counted_string.h"
#include "shell/data/asset_lookup.h"
#include "shell/data/tag_store.h"

namespace {

// The texts of a string argument or of an array's string elements; false
// (with its console message) for anything else or an array without items.
bool Asset_GetTagsArgument(const RValue* args, int32_t i, const char* builtin,
                           std::vector<const char*>* out) {
  const RValue& v = args[i];
  out->clear();
  if (v.Kind() == VALUE_STRING) {
    out->push_back(v.str ? v.str->text : "");
    return true;
  }
  if (v.Kind() == VALUE_ARRAY) {
    RValueArray* a = v.array;
    if (!a || !a->items || a->length <= 0) {
      DebugConsole->Output("%s: array parameter %d invalid\n", builtin, i + 1);
      return false;
    }
    for (int32_t k = 0; k < a->length; ++k)
      if (a->items[k].Kind() == VALUE_STRING) out->push_back(a->items[k].str ? a->items[k].str->text : "");
    return true;
  }
  DebugConsole->Output("%s: parameter %d should be string or array of strings\n", builtin, i + 1);
  return false;
}

// The asset builtins share their argument rules: a count check, then the
// asset as a name or as an index with the type argument at typeAt.
struct AssetArg {
  int32_t index = -1;
  int32_t type = -1;
};

bool ReadAsset(const char* name, int argc, const RValue* args, int32_t minArgs, AssetArg* out) {
  if (argc < minArgs || argc > minArgs + 1) {
    Error_Report("%s() - wrong number of arguments", name);
    return false;
  }
  const int32_t typeAt = minArgs;
  if (args[0].Kind() == VALUE_REAL && argc <= typeAt) {
    Error_Report("%s() - asset type argument is required", name);
    return false;
  }
  if (args[0].Kind() == VALUE_STRING) {
    out->index = Asset_FindByName(args[0].str ? args[0].str->text : "", &out->type);
    return true;
  }
  out->index = Arg_GetInt32(args, 0);
  // A reference without a type argument carries its own.
  if (argc <= typeAt && args[0].Kind() == VALUE_REF)
    out->type = static_cast<int32_t>((static_cast<uint64_t>(args[0].i64) >> 32) - REF_OBJECT);
  else
    out->type = Arg_GetInt32(args, typeAt);
  return true;
}

using TagOp = bool (*)(int32_t index, int32_t type, const char** texts, int32_t n);

template <const char* Name, const char* TagName, TagOp Op>
void F_TagOp(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  AssetArg asset;
  if (!ReadAsset(Name, argc, args, 2, &asset)) return;
  std::vector<const char*> texts;
  if (!Asset_GetTagsArgument(args, 1, TagName, &texts)) return;
  bool done = Op(asset.index, asset.type, texts.data(), static_cast<int32_t>(texts.size()));
  RValue_AssignReal(&result, done ? 1 : 0);
}

bool HasAll(int32_t index, int32_t type, const char** texts, int32_t n) {
  return TagStore_HasTags(index, type, texts, n, true);
}
bool HasAny(int32_t index, int32_t type, const char** texts, int32_t n) {
  return TagStore_HasTags(index, type, texts, n, false);
}

constexpr char kAdd[] = "asset_add_tags";
constexpr char kRemove[] = "asset_remove_tags";
constexpr char kHasTag[] = "asset_has_tag";
constexpr char kHasAny[] = "asset_has_any_tag";

void F_AssetClearTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  AssetArg asset;
  if (!ReadAsset("asset_clear_tags", argc, args, 1, &asset)) return;
  RValue_AssignReal(&result, TagStore_ClearTags(asset.index, asset.type) ? 1 : 0);
}

void F_AssetGetTags(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  AssetArg asset;
  if (!ReadAsset("asset_get_tags", argc, args, 1, &asset)) return;
  AssetTagList* list = TagStore_GetTags(asset.index, asset.type);
  int32_t n = list ? list->count : 0;
  RValueArray* a = RValue_NewArray(&result, n);
  for (int32_t i = 0; i < n; ++i) RValue_SetString(&a->items[i], list->tags[i]);
}

void F_TagGetAssetIds(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 2) {
    Error_Report("tag_get_asset_ids() - wrong number of arguments");
    return;
  }
  RValue_NewArray(&result, 0);
  std::vector<const char*> texts;
  if (!Asset_GetTagsArgument(args, 0, "tag_get_asset_ids", &texts)) return;
  int32_t type = Arg_GetInt32(args, 1);
  std::vector<int32_t> ids =
      TagStore_GetAssetIdsWithTags(texts.data(), static_cast<int32_t>(texts.size()), type);
  RValueArray* a = RValue_NewArray(&result, static_cast<int32_t>(ids.size()));
  for (size_t i = 0; i < ids.size(); ++i)
    RValue_ConstructRefTyped(&a->items[i], REF_OBJECT + static_cast<uint32_t>(type), ids[i]);
}

void F_TagGetAssets(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc != 1) {
    Error_Report("tag_get_assets() - wrong number of arguments");
    return;
  }
  RValue_NewArray(&result, 0);
  std::vector<const char*> texts;
  if (!Asset_GetTagsArgument(args, 0, "tag_get_assets", &texts)) return;
  std::vector<const char*> names =
      TagStore_GetAssetsWithTags(texts.data(), static_cast<int32_t>(texts.size()));
  RValueArray* a = RValue_NewArray(&result, static_cast<int32_t>(names.size()));
  for (size_t i = 0; i < names.size(); ++i) RValue_SetString(&a->items[i], names[i]);
}

void F_AssetGetIndex(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  Asset_GetRef(Arg_GetString(args, 0), &result);
}

void F_AssetGetType(RValue& result, CInstance*, CInstance*, int, RValue* args) {
  int32_t type = -1;
  int32_t index = Asset_FindByName(Arg_GetString(args, 0), &type);
  RValue_AssignReal(&result, index < 0 ? -1 : type);
}

}  // namespace

void Asset_RegisterBuiltins() {
  Code_Function_Add("asset_get_index", F_AssetGetIndex, 1);
  Code_Function_Add("asset_get_type", F_AssetGetType, 1);
}

void AssetTags_RegisterBuiltins() {
  Code_Function_Add("tag_get_asset_ids", F_TagGetAssetIds, 2);
  Code_Function_Add("tag_get_assets", F_TagGetAssets, 1);
  Code_Function_Add("asset_get_tags", F_AssetGetTags, 1);
  Code_Function_Add("asset_add_tags", F_TagOp<kAdd, kAdd, TagStore_AddTags>, 2);
  Code_Function_Add("asset_remove_tags", F_TagOp<kRemove, kRemove, TagStore_RemoveTags>, 2);
  Code_Function_Add("asset_has_tags", F_TagOp<kHasTag, kHasTag, HasAll>, 2);
  Code_Function_Add("asset_has_any_tag", F_TagOp<kHasAny, kHasTag, HasAny>, 2);
  Code_Function_Add("asset_clear_tags", F_AssetClearTags, 1);
}

// mbuff_load_zip_ext: every OBJ model of a zip archive as one model. The
// archive is unpacked into the save area's working folder "Zip", which is
// walked depth first, each sub-folder where it stands in its parent's
// listing, and removed again. The unpacking refuses entry names that would
// leave the folder ("..", absolute names, drive letters).
#include <cctype>
#include <string>
#include <vector>

#include "game/common/script_constants.h"
#include "game/import/import_scripts.h"
#include "game/model/model_scripts.h"
#include "io/files/save_area.h"

TQL_STRING(kZip, "Zip");

TQL_BUILTIN(array_copy);
TQL_BUILTIN(buffer_load);
TQL_BUILTIN(buffer_delete);
TQL_BUILTIN(directory_create);
TQL_BUILTIN(directory_destroy);
TQL_BUILTIN(directory_exists);
TQL_BUILTIN(file_find_first);
TQL_BUILTIN(file_find_next);
TQL_BUILTIN(file_find_close);
TQL_BUILTIN(filename_ext);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(show_message);
TQL_BUILTIN(string);
TQL_BUILTIN(zip_unzip);

using tql::Arg;

namespace {

constexpr int kListFolders = 16;

std::string Text(const RValue& v) {
  return v.Kind() == VALUE_STRING ? std::string(v.Text()) : std::string();
}

void Debug(const std::string& text) {
  tql::CallBuiltin(builtin_show_debug_message, {RValue(text.c_str())});
}

std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  std::string name = Text(
      tql::CallBuiltin(builtin_file_find_first, {RValue((folder + "/*.*").c_str()), RValue(kListFolders)}));
  while (!name.empty()) {
    names.push_back(name);
    name = Text(tql::CallBuiltin(builtin_file_find_next, {}));
  }
  tql::CallBuiltin(builtin_file_find_close, {});
  Debug("Script mbuff_load_zip_ext: Folder " + folder + " contains " + std::to_string(names.size()) +
        " files.");
  return names;
}

struct Folder {
  std::vector<std::string> names;
  std::string path;
  size_t next = 0;
};

}  // namespace

TQL_SCRIPT(tql_Script_mbuff_load_zip_ext) {
  ScriptFrame frame("tql_Script_mbuff_load_zip_ext");
  const RValue& archive = Arg(argc, args, 0);
  const bool copyTextures = tql::Truthy(Arg(argc, args, 1));
  RValue mbuff = tql::NewArray({});
  RValue pack = tql::NewArray({});
  tql::CallBuiltin(builtin_directory_destroy, {kZip});
  tql::CallBuiltin(builtin_directory_create, {kZip});
  const std::string target = LoadSave_Roots().saveArea + "Zip\\";
  const RValue count = tql::CallBuiltin(builtin_zip_unzip, {archive, RValue(target.c_str())});
  if (!tql::Greater(count.Kind() == VALUE_REAL ? count.real : 0, 0)) {
    tql::CallBuiltin(builtin_show_message,
                     {RValue(("ERROR in script mbuff_load_zip_ext: Could not unzip file " +
                              Text(tql::CallBuiltin(builtin_string, {archive})))
                                 .c_str())});
    tql::AssignValue(result, RValue(false));
    return result;
  }
  std::vector<Folder> stack;
  stack.push_back({Listing("Zip"), "Zip", 0});
  while (!stack.empty()) {
    Folder& folder = stack.back();
    if (folder.next >= folder.names.size()) {
      stack.pop_back();
      continue;
    }
    const std::string name = folder.names[folder.next++];
    const std::string path = folder.path + "\\" + name;
    if (tql::Truthy(tql::CallBuiltin(builtin_directory_exists, {RValue(path.c_str())}))) {
      stack.push_back({Listing(path), path, 0});
      continue;
    }
    Debug("Script mbuff_load_zip_ext: Attempting to load file " + name);
    std::string ext = Text(tql::CallBuiltin(builtin_filename_ext, {RValue(name.c_str())}));
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext != ".obj") continue;
    const int32_t first = mbuff.array->length;
    const RValue buffer = tql::CallBuiltin(builtin_buffer_load, {RValue(path.c_str())});
    const RValue model =
        tql::CallScript(tql_Script_mbuff_load_obj_from_buffer, {buffer, RValue_Undefined, RValue(true)});
    tql::CallBuiltin(builtin_buffer_delete, {buffer});
    if (!tql::IsArray(model)) continue;
    tql::CallScript(tql_Script_mbuff_add, {mbuff, tql::Element(model, 0)});
    const RValue& textures = tql::Element(model, 1);
    if (copyTextures && tql::IsArray(textures) && textures.array->length > 0)
      tql::CallBuiltin(builtin_array_copy,
                       {pack, RValue(first), textures, RValue(0), RValue(textures.array->length)});
  }
  tql::CallBuiltin(builtin_directory_destroy, {kZip});
  tql::AssignValue(result, tql::NewArray({mbuff, pack}));
  return result;
}
TQL_REGISTER_CODE(tql_Script_mbuff_load_zip_ext);
TQL_SINGLE_BINDER(mbuff_load_zip_ext);

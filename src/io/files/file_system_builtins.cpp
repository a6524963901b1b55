// The builtins that ask about and change files and folders without opening
// them, the pieces of file names, and the environment. Every name passes a
// resolution: reading may reach the game's files, changing only the save
// area.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/support.h"
#include "io/buffers/load_save.h"
#include "io/files/file_system.h"
#include "io/files/io_builtins.h"
#include "io/files/save_area.h"

namespace {

constexpr int32_t kPathSize = 1024;
constexpr int32_t kRenameSize = 2048;
constexpr size_t kCopyChunk = 4096;

// The one search of file_find_first.
struct FileFindList {
  std::vector<std::string> names;
  size_t current = 0;
  bool active = false;
};
FileFindList g_find;

void SetText(RValue& result, const std::string& text) {
  RValue_SetString(&result, text.c_str());
}

// A name the save area holds, else one of the game's; "" for neither.
std::string ResolveExisting(const char* name) {
  char path[kPathSize] = "";
  if (LoadSave_SaveFileExists(name)) {
    LoadSave_GetSavePath(path, kPathSize, name);
  } else if (LoadSave_BundleFileExists(name)) {
    LoadSave_GetBundlePath(path, kPathSize, name);
  }
  return path;
}

std::string SavePath(const char* name, int32_t size = kPathSize) {
  std::vector<char> path(static_cast<size_t>(size), '\0');
  LoadSave_GetSavePath(path.data(), size, name);
  return path.data();
}

// A null name is an undefined or unset argument; anything else reads as text.
const char* NameOrNull(const RValue* args, int argc) {
  if (argc < 1 || args[0].IsUndefined() || args[0].IsUnset()) return nullptr;
  return Arg_GetString(args, 0);
}

void F_FileExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  const char* name = Arg_GetString(args, 0);
  result.real = LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name) ? 1 : 0;
}

void F_FileDelete(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  const char* name = Arg_GetString(args, 0);
  if (LoadSave_SaveFileExists(name) && LoadSave_DeleteSaveFile(name)) result.real = 1;
}

void F_FileRename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  const char* from = Arg_GetString(args, 0);
  if (!LoadSave_SaveFileExists(from)) return;
  const std::string oldPath = SavePath(from, kRenameSize);
  const std::string newPath = SavePath(Arg_GetString(args, 1), kRenameSize);
  RValue_AssignReal(&result, Platform_RenameFile(oldPath.c_str(), newPath.c_str()) ? 1 : 0);
}

bool CopyStream(FILE* from, FILE* to) {
  char chunk[kCopyChunk];
  size_t n;
  bool ok = true;
  while ((n = std::fread(chunk, 1, sizeof chunk, from)) > 0) ok = ok && std::fwrite(chunk, 1, n, to) == n;
  return ok;
}

void F_FileCopy(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2) return;
  const char* source = Arg_GetString(args, 0);
  const char* destination = Arg_GetString(args, 1);
  const std::string from = ResolveExisting(source);
  std::string to = SavePath(destination);
  File_CreateParentDirectories(to.c_str());
  FILE* in = LoadSave_fopenUTF8(from.c_str(), "rb");
  uint8_t* whole = nullptr;
  int32_t wholeSize = 0;
  if (!in && !(whole = LoadSave_ReadBundleFile(source, &wholeSize))) {
    DebugConsole->Output("Unable to open source file %s\n", source);
    return;
  }
  FILE* out = LoadSave_fopenUTF8(to.c_str(), "wb");
  if (!out) {
    DebugConsole->Output("Unable to open destination file %s\n", destination);
  } else {
    const bool ok =
        in ? CopyStream(in, out)
           : std::fwrite(whole, 1, static_cast<size_t>(wholeSize), out) == static_cast<size_t>(wholeSize);
    if (std::fclose(out) == 0 && ok) result.real = 0;
  }
  if (in) std::fclose(in);
  KK_FREE(whole);
}

void F_DirectoryExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  const char* name = Arg_GetString(args, 0);
  char path[kPathSize];
  LoadSave_GetSavePath(path, kPathSize, name);
  bool found = path[0] && Platform_DirectoryExists(path);
  if (!found) {
    LoadSave_GetBundlePath(path, kPathSize, name);
    found = path[0] && Platform_DirectoryExists(path);
  }
  result.real = found ? 1 : 0;
}

void F_DirectoryCreate(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  char path[kPathSize];
  LoadSave_GetSavePath(path, kPathSize, Arg_GetString(args, 0));
  if (path[0] && Directory_CreateRecursive(path) && Platform_DirectoryExists(path)) result.real = 1;
}

// Only folders inside the save area, never the area itself.
void F_DirectoryDestroy(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  std::string path = SavePath(Arg_GetString(args, 0));
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  std::string area = LoadSave_Roots().saveArea;
  while (area.size() > 1 && area.back() == '/') area.pop_back();
  if (path.empty() || path == area) return;
  if (!Directory_Destroy(path.c_str()))
    DebugConsole->Output("directory_destroy: %s not wholly removed\n", path.c_str());
}

void F_FileFindClose(RValue&, CInstance*, CInstance*, int, RValue*) {
  if (!g_find.active) return;
  g_find = FileFindList{};
}

void F_FileFindFirst(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetString(&result, "");
  g_find = FileFindList{};
  if (argc < 2) return;
  g_find.names = FileFind_Collect(Arg_GetString(args, 0), Arg_GetInt32(args, 1));
  if (g_find.names.empty()) return;
  g_find.active = true;
  SetText(result, g_find.names[0]);
}

void F_FileFindNext(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetString(&result, "");
  if (!g_find.active) return;
  if (++g_find.current < g_find.names.size()) SetText(result, g_find.names[g_find.current]);
}

void F_FileAttributes(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 2) return;
  result.real = File_GetAttributes(Arg_GetString(args, 0)) & Arg_GetInt32(args, 1);
}

void F_FilenameName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetText(result, Filename_GetName(NameOrNull(args, argc)));
}

std::string DirectoryPart(const char* path, bool keepSeparator) {
  char* part = Path_GetDirectoryPart(path, keepSeparator);
  std::string text = part ? part : "";
  KK_FREE(part);
  return text;
}

// The folder of a bare name is that of the file it resolves to.
std::string FolderOf(const char* name, bool keepSeparator) {
  std::string part = DirectoryPart(name, keepSeparator);
  if (part.empty()) {
    const std::string resolved = ResolveExisting(name);
    if (resolved.empty()) return "";
    part = DirectoryPart(resolved.c_str(), keepSeparator);
  }
  return part;
}

void F_FilenamePath(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = NameOrNull(args, argc);
  if (!name) return Error_ReportText("null string passed to filename_path");
  std::string path = name[0] ? FolderOf(name, true) : "";
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  SetText(result, path);
}

void F_FilenameDir(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* name = NameOrNull(args, argc);
  if (!name) return Error_ReportText("null string passed to filename_dir");
  std::string dir = FolderOf(name, false);
  if (dir.size() > 1 && (dir.back() == '/' || dir.back() == '\\')) dir.pop_back();
  SetText(result, dir);
}

// Paths on this platform have no drive.
void F_FilenameDrive(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_SetString(&result, "");
}

void F_FilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  SetText(result, Filename_GetExtension(NameOrNull(args, argc)));
}

void F_FilenameChangeExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return RValue_SetString(&result, "");
  SetText(result, Filename_ChangeExtension(NameOrNull(args, argc), Arg_GetString(args, 1)));
}

void F_ParameterCount(RValue& result, CInstance*, CInstance*, int, RValue*) {
  RValue_AssignReal(&result, Parameter_GetCount());
}

void F_ParameterString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* text = argc >= 1 ? Parameter_GetString(Arg_GetInt32(args, 0)) : nullptr;
  RValue_SetString(&result, text ? text : "");
}

void F_EnvironmentGetVariable(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const char* value = argc >= 1 ? std::getenv(Arg_GetString(args, 0)) : nullptr;
  RValue_SetString(&result, value ? value : "");
}

struct FileSystemBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const FileSystemBuiltin kFileSystemBuiltins[] = {
    {"file_exists", F_FileExists, 1},
    {"file_delete", F_FileDelete, 1},
    {"file_rename", F_FileRename, 2},
    {"file_copy", F_FileCopy, 2},
    {"directory_exists", F_DirectoryExists, 1},
    {"directory_create", F_DirectoryCreate, 1},
    {"directory_destroy", F_DirectoryDestroy, 1},
    {"file_find_first", F_FileFindFirst, 2},
    {"file_find_next", F_FileFindNext, 0},
    {"file_find_close", F_FileFindClose, 0},
    {"file_attributes", F_FileAttributes, 2},
    {"filename_name", F_FilenameName, 1},
    {"filename_path", F_FilenamePath, 1},
    {"filename_dir", F_FilenameDir, 1},
    {"filename_drive", F_FilenameDrive, 1},
    {"filename_ext", F_FilenameExt, 1},
    {"filename_change_ext", F_FilenameChangeExt, 2},
    {"parameter_count", F_ParameterCount, 0},
    {"parameter_string", F_ParameterString, 1},
    {"environment_get_variable", F_EnvironmentGetVariable, 1},
};

}  // namespace

void IO_RegisterFileSystemBuiltins() {
  g_find = FileFindList{};
  for (const FileSystemBuiltin& b : kFileSystemBuiltins)
    Code_Function_Add(b.name, b.function, b.argumentCount);
}

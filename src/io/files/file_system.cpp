#include "io/files/file_system.h"

#include <dirent.h>
#include <fnmatch.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "io/buffers/load_save.h"
#include "io/files/save_area.h"

namespace {

constexpr int32_t kMaskSize = 1024;
constexpr int kOpenFolders = 16;

const char* LastSeparator(const char* text) {
  const char* back = std::strrchr(text, '\\');
  const char* slash = std::strrchr(text, '/');
  return back > slash ? back : slash;
}

const char* BaseName(const char* path) {
  const char* cut = LastSeparator(path);
  return cut ? cut + 1 : path;
}

int32_t AttributesOf(const char* path, const struct stat& st) {
  int32_t bits = 0;
  if (access(path, W_OK) != 0) bits |= kFileAttrReadOnly;
  if (BaseName(path)[0] == '.') bits |= kFileAttrHidden;
  if (S_ISDIR(st.st_mode)) bits |= kFileAttrDirectory;
  if (S_ISREG(st.st_mode)) bits |= kFileAttrArchive;
  return bits;
}

// A folder is listed as the entry only when asked for; anything else when
// no bit but the folder's was asked for, or when it shares one.
bool Wanted(int32_t own, int32_t requested) {
  if (own & kFileAttrDirectory) return (requested & kFileAttrDirectory) != 0;
  if ((requested & ~kFileAttrDirectory) == 0) return true;
  return (own & kFileAttrMask & requested) != 0;
}

// Only the mask's last part is a pattern; the folder before it is opened as
// written. A pattern in a folder part could otherwise stand for ".." (".[.]")
// and list folders the resolution never saw.
void CollectMatches(const char* mask, int32_t requested, std::vector<std::string>* names) {
  const char* last = BaseName(mask);
  if (!mask[0] || last == mask) return;
  const std::string folder(mask, last - 1 == mask ? last : last - 1);
  // A last part "*.*" means every name, those without a dot too, as game
  // code has always written it.
  const char* pattern = std::strcmp(last, "*.*") == 0 ? "*" : last;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  std::string path = folder == "/" ? folder : folder + "/";
  const size_t stem = path.size();
  while (const dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (fnmatch(pattern, name, FNM_NOESCAPE) != 0) continue;
    path.resize(stem);
    path += name;
    const int32_t own = Platform_FileAttributes(path.c_str());
    if (own < 0 || !Wanted(own, requested)) continue;
    if (std::find(names->begin(), names->end(), name) == names->end()) names->emplace_back(name);
  }
  closedir(dir);
}

// Folders are made writable on the way down so that their entries can go.
int OpenUp(const char* path, const struct stat* st, int kind, struct FTW*) {
  if (kind == FTW_D && !(st->st_mode & S_IWUSR)) chmod(path, st->st_mode | S_IWUSR | S_IXUSR);
  return 0;
}

// Post-order: a folder goes after everything in it; a symbolic link is
// removed as itself.
int RemoveEntry(const char* path, const struct stat*, int kind, struct FTW*) {
  return (kind == FTW_DP ? rmdir(path) : unlink(path)) == 0 ? 0 : 1;
}

}  // namespace

bool Platform_DirectoryExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Platform_FileExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && !S_ISDIR(st.st_mode) && !S_ISCHR(st.st_mode) && !S_ISBLK(st.st_mode);
}

bool Platform_CreateDirectory(const char* path) {
  return path && mkdir(path, 0777) == 0;
}

bool Platform_RenameFile(const char* from, const char* to) {
  return from && to && from[0] && to[0] && std::rename(from, to) == 0;
}

int32_t Platform_FileAttributes(const char* path) {
  struct stat st;
  if (!path || !path[0] || lstat(path, &st) != 0) return -1;
  if (S_ISLNK(st.st_mode) && stat(path, &st) != 0) return -1;
  return AttributesOf(path, st);
}

namespace {

// Every entry is made deletable first, then deleted depth first.
bool Directory_DeleteRecursive(const char* path) {
  nftw(path, OpenUp, kOpenFolders, FTW_PHYS);
  return nftw(path, RemoveEntry, kOpenFolders, FTW_PHYS | FTW_DEPTH) == 0;
}

}  // namespace

bool Directory_Destroy(const char* path) {
  struct stat st;
  if (!path || !path[0] || lstat(path, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return Directory_DeleteRecursive(path);
}

int32_t File_GetAttributes(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_GetSavePath(path, sizeof path, name);
  int32_t bits = path[0] ? Platform_FileAttributes(path) : -1;
  if (bits < 0) {
    LoadSave_GetBundlePath(path, sizeof path, name);
    bits = path[0] ? Platform_FileAttributes(path) : -1;
  }
  return bits < 0 ? 0 : bits & kFileAttrMask;
}

std::vector<std::string> FileFind_Collect(const char* mask, int32_t attributes) {
  std::vector<std::string> names;
  char resolved[kMaskSize];
  if (LoadSave_GetSavePath(resolved, kMaskSize, mask) == 0) CollectMatches(resolved, attributes, &names);
  if (LoadSave_GetBundlePath(resolved, kMaskSize, mask) == 0) CollectMatches(resolved, attributes, &names);
  return names;
}

std::string Filename_GetName(const char* name) {
  return name ? BaseName(name) : "";
}

std::string Filename_GetExtension(const char* name) {
  const char* dot = name ? std::strrchr(name, '.') : nullptr;
  return dot ? dot : "";
}

std::string Filename_ChangeExtension(const char* name, const char* extension) {
  if (!name) return "";
  const std::string ext = extension ? extension : "";
  if (const char* dot = std::strrchr(name, '.')) return std::string(name, dot) + ext;
  if (!ext.empty() && ext[0] != '.') return std::string(name) + "." + ext;
  return name + ext;
}

std::vector<std::string>& Parameter_Table() {
  static std::vector<std::string> table;
  return table;
}

int32_t Parameter_GetCount() {
  return static_cast<int32_t>(Parameter_Table().size());
}

const char* Parameter_GetString(int32_t index) {
  if (index < 0 || index >= Parameter_GetCount()) return nullptr;
  return Parameter_Table()[static_cast<size_t>(index)].c_str();
}

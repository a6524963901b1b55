#include "io/files/save_area.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "core/values/utf8.h"

namespace {

std::string Platform_GetCurrentDirectoryUTF8() {
  char buffer[PATH_MAX];
  return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string();
}

bool IsDrivePath(const std::string& s) {
  return s.size() >= 2 && std::isalpha(static_cast<unsigned char>(s[0])) && s[1] == ':';
}

// A full path without a trailing separator (other than a lone "/"), the form
// roots are compared in. Empty for an empty root.
std::string RootForm(const std::string& root) {
  if (root.empty()) return root;
  std::string r = LoadSave_FullPath(root.c_str());
  while (r.size() > 1 && r.back() == '/') r.pop_back();
  return r;
}

// Whether the root claims the path: the root's text, then a separator or the
// end. The remainder is what follows, without its leading separator.
bool Claims(const std::string& root, const std::string& path, std::string* remainder = nullptr) {
  if (root.empty() || path.compare(0, root.size(), root) != 0) return false;
  size_t rest = root.size();
  if (root != "/") {
    if (rest < path.size() && path[rest] != '/') return false;
    if (rest < path.size()) ++rest;
  }
  if (remainder) *remainder = path.substr(rest);
  return true;
}

std::string Join(const std::string& root, const std::string& remainder) {
  return root == "/" ? "/" + remainder : root + "/" + remainder;
}

// The real path of the path's longest existing prefix with the rest appended
// as it is; empty when some existing part cannot be resolved (a dangling
// link, a loop, no permission).
std::string RealForm(const std::string& path) {
  std::string head = path, tail;
  while (head.size() > 1 && head.back() == '/') head.pop_back();
  for (;;) {
    char real[PATH_MAX];
    if (realpath(head.c_str(), real)) return Join(RootForm(real), tail.empty() ? tail : tail.substr(1));
    struct stat st;
    if (lstat(head.c_str(), &st) == 0) return std::string();
    const size_t slash = head.find_last_of('/');
    if (slash == std::string::npos || head == "/") return path;  // nothing exists: judged as written
    tail = head.substr(slash) + tail;
    head = slash == 0 ? "/" : head.substr(0, slash);
  }
}

// Whether the path still lies under the root once links are followed.
bool StaysUnder(const std::string& root, const std::string& path) {
  const std::string realRoot = RealForm(root), realPath = RealForm(path);
  return !realRoot.empty() && !realPath.empty() && Claims(RootForm(realRoot), realPath);
}

int Deliver(char* out, int32_t outSize, const std::string& result) {
  if (outSize <= 0 || !out) return -1;
  if (result.size() + 1 > static_cast<size_t>(outSize)) {
    out[0] = '\0';
    return -1;
  }
  std::memcpy(out, result.c_str(), result.size() + 1);
  return 0;
}

void ShowRefusal(const std::string& full) {
  DebugConsole->Output("Error! not allowing file operation with filename '%s'.\n", full.c_str());
}

}  // namespace

LoadSaveRoots& LoadSave_Roots() {
  static LoadSaveRoots roots;
  return roots;
}

std::string LoadSave_FullPath(const char* name) {
  std::string s = name ? name : "";
  for (char& c : s) {
    if (c == '\\') c = '/';
  }
  std::string drive;
  if (IsDrivePath(s)) {
    drive = s.substr(0, 2);
    s[1] = '/';  // the drive's own root
    s.erase(0, 1);
  } else if (s.empty() || s[0] != '/') {
    s = Platform_GetCurrentDirectoryUTF8() + "/" + s;
  }
  const bool trailing = s.size() > 1 && s.back() == '/';
  std::vector<std::string> parts;
  size_t at = 0;
  while (at <= s.size()) {
    size_t end = s.find('/', at);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(std::move(part));
    }
    at = end + 1;
  }
  std::string full = drive;
  for (const std::string& part : parts) full += "/" + part;
  if (parts.empty() || trailing) full += "/";
  return full;
}

// ---- allow lists ---------------------------------------------------------------

FileAllowListEntry*& FileAllowList_Reading() {
  static FileAllowListEntry* list = nullptr;
  return list;
}

FileAllowListEntry*& FileAllowList_Saving() {
  static FileAllowListEntry* list = nullptr;
  return list;
}

const char* FileAllowList_Add(FileAllowListEntry** list, const char* text, bool exact) {
  if (!list || !text) return nullptr;
  auto* entry = static_cast<FileAllowListEntry*>(KK_MALLOC(sizeof(FileAllowListEntry)));
  entry->text = String_Dup(text);
  for (char* c = entry->text; *c; ++c) {
    if (*c == '\\') *c = '/';
  }
  entry->exact = exact;
  entry->next = *list;
  *list = entry;
  return entry->text;
}

namespace {

// An exact entry is a folder: it covers the paths below it on whole
// components, as a root does, so "/a/save" does not grant "/a/save2".
bool Grants(const FileAllowListEntry* entry, const char* path) {
  if (!entry->exact) return UTF8_StrICmp(entry->text, path) == 0;
  if (UTF8_StrNCmp(entry->text, path, static_cast<int>(UTF8_Length(entry->text))) != 0) return false;
  const size_t length = std::strlen(entry->text);
  return length == 0 || entry->text[length - 1] == '/' || path[length] == '\0' || path[length] == '/';
}

}  // namespace

bool FileAllowList_HasExact(const FileAllowListEntry* list, const char* path) {
  for (const FileAllowListEntry* e = list; e && path; e = e->next) {
    if (e->exact && Grants(e, path)) return true;
  }
  return false;
}

bool FileAllowList_Match(const FileAllowListEntry* list, const char* path) {
  for (const FileAllowListEntry* e = list; e && path; e = e->next) {
    if (Grants(e, path)) return true;
  }
  return false;
}

void FileAllowList_Free(FileAllowListEntry** list) {
  while (list && *list) {
    FileAllowListEntry* e = *list;
    *list = e->next;
    String_Free(e->text);
    KK_FREE(e);
  }
}

// ---- the two resolutions ---------------------------------------------------------

int LoadSave_GetBundlePath(char* out, int32_t outSize, const char* name) {
  if (!name) {
    Deliver(out, outSize, std::string());
    return -1;
  }
  const LoadSaveRoots& roots = LoadSave_Roots();
  const std::string full = LoadSave_FullPath(name);
  const std::string current = RootForm(Platform_GetCurrentDirectoryUTF8()),
                    game = RootForm(roots.gameDirectory);
  std::string remainder, result;
  bool claimed = true;
  if (Claims(current, full, &remainder)) {
    result = Claims(game, full) ? full : (game.empty() ? std::string() : Join(game, remainder));
  } else if (Claims(RootForm(roots.workingDirectory), full, &remainder)) {
    result = game.empty() ? std::string() : Join(game, remainder);
  } else {
    claimed = false;
    if (roots.sandboxOff || FileAllowList_Match(FileAllowList_Reading(), full.c_str())) result = full;
  }
  if (claimed && !result.empty() && !StaysUnder(game, result)) result.clear();
  return Deliver(out, outSize, result);
}

int LoadSave_GetSavePath(char* out, int32_t outSize, const char* name) {
  if (!name || !*name) {
    Deliver(out, outSize, std::string());
    return -1;
  }
  const LoadSaveRoots& roots = LoadSave_Roots();
  const std::string full = LoadSave_FullPath(name);
  const bool granted = FileAllowList_Match(FileAllowList_Saving(), full.c_str());
  const std::string save = RootForm(roots.saveArea);
  std::string remainder, result;
  // An empty save area claims nothing: a save with no place to go is refused.
  // A path already inside the save area stays as it is even when the save
  // area lies below the current directory (a runner started from the home
  // folder), so that it is not moved into the save area a second time.
  bool claimed = !save.empty();
  if (claimed && Claims(save, full)) {
    result = full;
  } else if (claimed && Claims(RootForm(Platform_GetCurrentDirectoryUTF8()), full, &remainder)) {
    result = Join(save, remainder);
  } else if (claimed && Claims(RootForm(roots.workingDirectory), full, &remainder)) {
    result = Join(save, remainder);
  } else {
    claimed = false;
  }
  if (claimed) {
    if (!StaysUnder(save, result)) {
      ShowRefusal(full);
      Deliver(out, outSize, std::string());
      return 0;
    }
    if (granted) DebugConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
  } else if (roots.sandboxOff || granted) {
    result = full;
  } else {
    ShowRefusal(full);
  }
  if (Deliver(out, outSize, result) != 0) {
    ShowRefusal(full);
    return -1;
  }
  return 0;
}

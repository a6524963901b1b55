// Restoring '@' names into folders.
//
// Every step is taken relative to an open folder, never through a path
// that could be changed under us: a folder part is opened without following
// a link, so a part that is a link (to /etc, say) stops the move, and the
// rename never replaces a file.
#include "shell/loop/at_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameCapacity = 2048;
constexpr const char* kShippedDataFile = "data.win";

// A plain file with '@' in its name that is neither hidden nor read-only
// (the file's own mode, as the attribute it stands for).
bool Movable(int folder, const std::string& name) {
  if (name.empty() || name[0] == '.' || name.size() >= kNameCapacity) return false;
  if (name.find('@') == std::string::npos) return false;
  struct stat info;
  if (fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) != 0;
}

// The parts between '@'; empty when one of them could leave the folder.
std::vector<std::string> Parts(const std::string& name) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = name.find('@');; at = name.find('@', start)) {
    std::string part = name.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (part.empty() || part == "." || part == "..") return {};
    parts.push_back(part);
    if (at == std::string::npos) return parts;
    start = at + 1;
  }
}

// The sub-folder `part` of `parent`, made when missing; -1 when it cannot be
// made or is not a folder of its own (a link to one included).
int OpenSubFolder(int parent, const std::string& part) {
  if (mkdirat(parent, part.c_str(), 0777) != 0 && errno != EEXIST) return -1;
  return openat(parent, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// Moves without replacing: where the file system cannot promise that, the
// target is looked at first.
bool MoveWithoutReplacing(int from, const std::string& name, int to, const std::string& target) {
  if (renameat2(from, name.c_str(), to, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat info;
  if (fstatat(to, target.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return false;
  return renameat(from, name.c_str(), to, target.c_str()) == 0;
}

bool Restore(int folder, const std::string& name) {
  std::vector<std::string> parts = Parts(name);
  if (parts.empty()) return false;
  int target = dup(folder);
  for (size_t i = 0; i + 1 < parts.size() && target >= 0; ++i) {
    int next = OpenSubFolder(target, parts[i]);
    close(target);
    target = next;
  }
  if (target < 0) return false;
  const bool moved = MoveWithoutReplacing(folder, name, target, parts.back());
  close(target);
  return moved;
}

std::vector<std::string> MovableNames(int folder) {
  std::vector<std::string> names;
  int listing = dup(folder);
  DIR* dir = listing >= 0 ? fdopendir(listing) : nullptr;
  if (dir == nullptr) {
    if (listing >= 0) close(listing);
    return names;
  }
  while (const dirent* entry = readdir(dir))
    if (Movable(folder, entry->d_name)) names.emplace_back(entry->d_name);
  closedir(dir);
  return names;
}

}  // namespace

bool AtNames_PlacedByPackage(const std::string& gameFile, const std::string& executableDirectory) {
  if (gameFile.empty() || executableDirectory.empty()) return false;
  const fs::path game(gameFile);
  if (game.filename() != kShippedDataFile) return false;
  std::error_code ec;
  return fs::equivalent(game.parent_path(), executableDirectory, ec) && !ec;
}

int RestoreAtNames(const std::string& folder) {
  int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return 0;
  int moved = 0;
  for (const std::string& name : MovableNames(dir)) moved += Restore(dir, name) ? 1 : 0;
  close(dir);
  return moved;
}

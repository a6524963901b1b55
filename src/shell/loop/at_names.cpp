// Restoring '@' names into folders.
#include "shell/loop/at_names.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr size_t kNameCapacity = 2048;

bool Movable(const fs::directory_entry& entry) {
  std::error_code ec;
  if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) return false;
  std::string name = entry.path().filename().string();
  if (name.empty() || name[0] == '.' || name.size() >= kNameCapacity) return false;
  if (name.find('@') == std::string::npos) return false;
  // Read-only is the file's own mode, as the attribute it stands for, not
  // whether this process may write it.
  return (entry.status(ec).permissions() & fs::perms::owner_write) != fs::perms::none;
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

bool Restore(const fs::path& file) {
  std::vector<std::string> parts = Parts(file.filename().string());
  if (parts.empty()) return false;
  fs::path target = file.parent_path();
  std::error_code ec;
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    target /= parts[i];
    fs::create_directory(target, ec);
  }
  target /= parts.back();
  if (fs::exists(target, ec)) return false;
  fs::rename(file, target, ec);
  return !ec;
}

}  // namespace

int RestoreAtNames(const std::string& folder) {
  std::error_code ec;
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
    if (Movable(entry)) files.push_back(entry.path());
  int moved = 0;
  for (const fs::path& file : files) moved += Restore(file) ? 1 : 0;
  return moved;
}

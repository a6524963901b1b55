#include "input/file_browser.h"

#include <fnmatch.h>
#include <strings.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool NameLess(const FileBrowser::Entry& a, const FileBrowser::Entry& b) {
  if (a.folder != b.folder) return a.folder;
  const int order = strcasecmp(a.name.c_str(), b.name.c_str());
  return order != 0 ? order < 0 : a.name < b.name;
}

}  // namespace

std::vector<FileBrowser::Filter> FileBrowser::ParseFilter(const std::string& filter) {
  std::vector<Filter> out;
  if (filter.empty()) return out;
  const std::vector<std::string> parts = Split(filter, '|');
  for (size_t i = 0; i < parts.size(); i += 2) {
    Filter f;
    const bool paired = i + 1 < parts.size();
    f.description = parts[i];
    for (const std::string& p : Split(paired ? parts[i + 1] : parts[i], ';'))
      if (!Trim(p).empty() && Trim(p) != "*.*" && Trim(p) != "*") f.patterns.push_back(Trim(p));
    out.push_back(f);
  }
  return out;
}

bool FileBrowser::Open(const std::string& folder) {
  std::error_code error;
  fs::path path = folder.empty() ? fs::current_path(error) : fs::absolute(folder, error);
  if (error) return false;
  path = path.lexically_normal();
  std::string text = path.string();
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return Read(text);
}

bool FileBrowser::Up() {
  const fs::path parent = fs::path(folder_).parent_path();
  return !parent.empty() && parent != fs::path(folder_) && Read(parent.string());
}

bool FileBrowser::Enter(const std::string& name) {
  return Open((fs::path(folder_) / name).string());
}

void FileBrowser::SetFilter(const std::vector<Filter>& filters, int index) {
  patterns_.clear();
  if (index >= 0 && index < static_cast<int>(filters.size()))
    patterns_ = filters[static_cast<size_t>(index)].patterns;
  if (!folder_.empty()) Read(folder_);
}

std::string FileBrowser::PathOf(const std::string& name) const {
  if (name.empty() || name[0] == '/') return name;
  return (fs::path(folder_) / name).lexically_normal().string();
}

bool FileBrowser::Matches(const std::string& name) const {
  if (patterns_.empty()) return true;
  return std::any_of(patterns_.begin(), patterns_.end(), [&](const std::string& p) {
    return fnmatch(p.c_str(), name.c_str(), FNM_CASEFOLD) == 0;
  });
}

bool FileBrowser::Read(const std::string& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  if (error) return false;
  std::vector<Entry> entries;
  for (const fs::directory_entry& e : it) {
    const std::string name = e.path().filename().string();
    if (name.empty() || name[0] == '.') continue;
    std::error_code kindError;
    const bool folderEntry = e.is_directory(kindError);
    if (kindError) continue;
    if (folderEntry || (e.is_regular_file(kindError) && Matches(name)))
      entries.push_back({name, folderEntry});
  }
  std::sort(entries.begin(), entries.end(), NameLess);
  folder_ = folder;
  entries_ = std::move(entries);
  return true;
}

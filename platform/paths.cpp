#include "platform/paths.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace platform {

std::string GetExecutablePath() {
  std::error_code ec;
  auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

std::string GetExecutableDirectory() {
  std::string path = GetExecutablePath();
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

std::string Platform_GetTempDirectory() {
  std::string dir = "/tmp";
  for (const char* name : {"temp", "tmp", "TMPDIR"}) {
    if (const char* env = std::getenv(name); env && *env) {
      dir = env;
      break;
    }
  }
  if (dir.back() != '/') dir += '/';
  return dir;
}

std::string GetUserFolder(bool config) {
  const char* variable = std::getenv(config ? "XDG_CONFIG_HOME" : "XDG_DATA_HOME");
  std::string folder;
  if (variable && variable[0] == '/') {
    folder = variable;
  } else if (const char* home = std::getenv("HOME"); home && home[0] == '/') {
    folder = std::string(home) + (config ? "/.config" : "/.local/share");
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

}  // namespace platform

#include "io/buffers/load_save.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "core/memory/job_manager.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/files/save_area.h"

namespace {

constexpr size_t kStreamBufferSize = 32768;

int OpenFlags(const char* mode) {
  const bool update = std::strchr(mode, '+') != nullptr;
  switch (mode[0]) {
    case 'w':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
    case 'a':
      return (update ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
    case 'r':
      return update ? O_RDWR : O_RDONLY;
    default:
      return -1;
  }
}

struct ReadJob {
  char* path;
  LoadSaveReadCallback callback;
  void* user;
};

void LoadSave_ReadFileJob(void* data) {
  auto* job = static_cast<ReadJob*>(data);
  int32_t size = 0;
  uint8_t* contents = LoadSave_ReadFile(job->path, &size);
  job->callback(contents, contents ? size : 0, job->user);
  String_Free(job->path);
  KK_FREE(job);
}

}  // namespace

FILE* LoadSave_fopenUTF8(const char* path, const char* mode) {
  if (!path || !mode) return nullptr;
  const int flags = OpenFlags(mode);
  if (flags < 0) return nullptr;
  const int fd = open(path, flags | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {  // a folder is not a file to open
    close(fd);
    return nullptr;
  }
  FILE* file = fdopen(fd, mode);
  if (!file) close(fd);
  return file;
}

bool LoadSave_FileExistsUTF8(const char* path) {
  FILE* file = LoadSave_fopenUTF8(path, "rb");
  if (!file) return false;
  std::fclose(file);
  return true;
}

bool LoadSave_BundleFileExists(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_GetBundlePath(path, sizeof path, name);
  return path[0] && LoadSave_FileExistsUTF8(path);
}

bool LoadSave_SaveFileExists(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_GetSavePath(path, sizeof path, name);
  return path[0] && LoadSave_FileExistsUTF8(path);
}

bool LoadSave_FindFile(char* out, int32_t outSize, const char* name) {
  if (LoadSave_SaveFileExists(name)) return LoadSave_GetSavePath(out, outSize, name) == 0 && out[0];
  if (LoadSave_BundleFileExists(name)) return LoadSave_GetBundlePath(out, outSize, name) == 0 && out[0];
  if (outSize > 0) out[0] = '\0';
  return false;
}

uint8_t* LoadSave_ReadFile(const char* path, int32_t* size) {
  if (size) *size = 0;
  FILE* file = LoadSave_fopenUTF8(path, "rb");
  if (!file) return nullptr;
  std::setvbuf(file, nullptr, _IOFBF, kStreamBufferSize);
  long length = -1;
  if (std::fseek(file, 0, SEEK_END) == 0) length = std::ftell(file);
  if (length < 0 || length >= INT32_MAX || std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    return nullptr;
  }
  auto* contents = static_cast<uint8_t*>(KK_MALLOC(static_cast<size_t>(length) + 1));
  const size_t got = std::fread(contents, 1, static_cast<size_t>(length), file);
  std::fclose(file);
  contents[got] = 0;
  if (size) *size = static_cast<int32_t>(got);
  return contents;
}

uint8_t* LoadSave_ReadBundleFile(const char* name, int32_t* size) {
  char path[kLoadSavePathSize];
  LoadSave_GetBundlePath(path, sizeof path, name);
  if (!path[0]) {
    if (size) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(path, size);
}

uint8_t* LoadSave_ReadSaveFile(const char* name, int32_t* size) {
  char path[kLoadSavePathSize];
  LoadSave_GetSavePath(path, sizeof path, name);
  if (!path[0]) {
    if (size) *size = 0;
    return nullptr;
  }
  return LoadSave_ReadFile(path, size);
}

bool LoadSave_ReadBundleFileAsync(const char* name, LoadSaveReadCallback callback, void* user) {
  if (!name || !callback || !g_pJobManager) return false;
  char path[kLoadSavePathSize];
  LoadSave_GetBundlePath(path, sizeof path, name);
  auto* job = static_cast<ReadJob*>(KK_MALLOC(sizeof(ReadJob)));
  *job = {String_Dup(path), callback, user};
  if (g_pJobManager->SubmitJob(LoadSave_ReadFileJob, 0, job, -1, nullptr, 0, false) < 0) {
    String_Free(job->path);
    KK_FREE(job);
    return false;
  }
  return true;
}

bool LoadSave_WriteFile(const char* name, const void* data, int32_t length) {
  char path[kLoadSavePathSize];
  LoadSave_GetSavePath(path, sizeof path, name);
  if (!path[0] || length < 0 || (length > 0 && !data)) return false;
  File_CreateParentDirectories(path);
  FILE* file = LoadSave_fopenUTF8(path, "wb");
  if (!file) return false;
  // A short write or a failed close loses data: it is not reported as written.
  const bool written = std::fwrite(data, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
  return std::fclose(file) == 0 && written;
}

bool LoadSave_DeleteSaveFile(const char* name) {
  char path[kLoadSavePathSize];
  LoadSave_GetSavePath(path, sizeof path, name);
  return path[0] && unlink(path) == 0;
}

int64_t& LoadSave_FreeSpaceOverride() {
  static int64_t bytes = -1;
  return bytes;
}

int64_t LoadSave_FreeSpace(const char* path) {
  if (LoadSave_FreeSpaceOverride() >= 0) return LoadSave_FreeSpaceOverride();
  std::string at = path && path[0] ? path : ".";
  struct statvfs fs;
  while (statvfs(at.c_str(), &fs) != 0) {
    const size_t cut = at.find_last_of('/');
    if (cut == std::string::npos) {
      at = '.';
    } else if (cut == 0) {
      at = '/';
    } else {
      at.resize(cut);
      continue;
    }
    if (statvfs(at.c_str(), &fs) != 0) return -1;
    break;
  }
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

// ---- folders ---------------------------------------------------------------------

bool Directory_CreateRecursive(char* path) {
  if (!path || !path[0]) return false;
  size_t length = std::strlen(path);
  if (length >= 2 && (path[length - 1] == '\\' || path[length - 1] == '/')) path[--length] = '\0';
  struct stat st;
  if (length <= 2 || (stat(path, &st) == 0 && S_ISDIR(st.st_mode))) return true;
  char* cut = nullptr;
  for (char* c = path; *c; ++c) {
    if (*c == '\\' || *c == '/') cut = c;
  }
  if (!cut) return false;
  bool parentMade;
  if (cut == path) {
    parentMade = true;  // the file-system root
  } else {
    const char separator = *cut;
    *cut = '\0';
    parentMade = Directory_CreateRecursive(path);
    *cut = separator;
  }
  return parentMade &&
         (mkdir(path, 0777) == 0 || (errno == EEXIST && stat(path, &st) == 0 && S_ISDIR(st.st_mode)));
}

void File_CreateParentDirectories(const char* path) {
  if (!path) return;
  const size_t length = std::strlen(path);
  if (length >= static_cast<size_t>(kLoadSavePathSize)) return;
  char folder[kLoadSavePathSize];
  std::memcpy(folder, path, length + 1);
  char* cut = std::strrchr(folder, '\\');
  if (!cut) cut = std::strrchr(folder, '/');
  if (!cut) return;
  *cut = '\0';
  Directory_CreateRecursive(folder);
}

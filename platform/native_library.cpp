#include "platform/native_library.h"

#include <dlfcn.h>

#include <cerrno>
#include <cstring>

void* NativeLibrary_Open(const char* path, std::string* error, int* code) {
  errno = 0;
  void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  int number = errno;
  if (!module) {
    const char* text = dlerror();
    if (error) *error = text ? text : "";
    if (code) *code = number;
  }
  return module;
}

void* NativeLibrary_Find(void* module, const char* name) {
  if (!module || !name) return nullptr;
  if (void* entry = dlsym(module, name)) return entry;
  if (!std::strchr(name, '@')) return nullptr;
  std::string spelt = name;
  for (char& c : spelt)
    if (c == '@') c = '$';
  return dlsym(module, spelt.c_str());
}

void NativeLibrary_Close(void* module) {
  if (module) dlclose(module);
}

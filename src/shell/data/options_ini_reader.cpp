// The settings file read by the runner's ini reader. The file is read as it
// lies beside the game (no save-area lookup) and never written.
#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "io/ini_file.h"
#include "io/load_save.h"
#include "shell/data/options_ini.h"

namespace {

std::vector<std::string> Sections(void* context) {
  std::vector<std::string> names;
  for (const IniSection* s = static_cast<IniFile*>(context)->Sections(); s; s = s->next)
    names.emplace_back(s->name);
  return {names.rbegin(), names.rend()};  // the list is newest first
}

std::string Read(void* context, const char* section, const char* key, const char* def) {
  const IniKey* k = static_cast<IniFile*>(context)->Find(section, key);
  return k ? k->value : def;
}

bool Open(const char* path, OptionsIniLookup* out) {
  int32_t size = 0;
  uint8_t* bytes = LoadSave_ReadFile(path, &size);
  if (!bytes) return false;
  auto* ini = new IniFile();
  ini->InitFromBytes(reinterpret_cast<const char*>(bytes), size);
  KK_FREE(bytes);
  out->sections = Sections;
  out->read = Read;
  out->context = ini;
  return true;
}

void Close(OptionsIniLookup* lookup) {
  delete static_cast<IniFile*>(lookup->context);
  lookup->context = nullptr;
}

}  // namespace

OptionsIniReader OptionsIni_FileReader() {
  return {Open, Close};
}

// Native function definitions and calls over the platform's shared-object
// loader. Libraries load only from the game's own folder: a name is resolved
// through the bundle resolution, which refuses paths that leave that folder,
// and the save area (writable by anyone who can write saves) is never
// searched. Alternative file names are tried as paths in the library's own
// folder; the process's current directory is never changed.
#include "shell/extensions/native_functions.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_script_access.h"
#include "io/buffers/load_save.h"
#include "io/files/save_area.h"
#include "platform/native_library.h"
#include "shell/loop/command_line.h"

namespace {

std::vector<std::unique_ptr<DLL_RFunction>> g_functions;  // slots; grows by 5
int32_t g_defined = 0;
int32_t g_loads = 0;
std::string g_lastInspectedPath, g_lastInspection;

#if defined(__aarch64__)
constexpr uint32_t kOwnPeMachine = 0xAA64;
constexpr uint16_t kOwnElfMachine = 183;
#else
constexpr uint32_t kOwnPeMachine = 0x8664;
constexpr uint16_t kOwnElfMachine = 62;
#endif

// ---- Loading ----

// The bundle path of a name; empty when the name leaves the game's folder.
std::string ResolveLibrary(const char* dll) {
  char path[kLoadSavePathSize];
  if (LoadSave_GetBundlePath(path, sizeof path, dll) != 0) return {};
  return path;
}

// The alternative names of base in the folder, each as the system's own
// name and then ending ".so".
std::vector<std::string> AlternativePaths(const std::string& folder, const std::string& base) {
  static const char* const kPatterns[] = {"lib%s",     "%s_x64",   "lib%s_x64",  "%s_arm",
                                          "lib%s_arm", "%s_arm64", "lib%s_arm64"};
  std::vector<std::string> out;
  for (const char* pattern : kPatterns) {
    char name[1024];
    std::snprintf(name, sizeof name, pattern, base.c_str());
    out.push_back(folder + name + ".dll");
    out.push_back(folder + name + ".so");
  }
  return out;
}

void* OpenWithAlternatives(const std::string& path, std::string* error, int* code) {
  void* module = NativeLibrary_Open(path.c_str(), error, code);
  if (module) return module;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
  size_t dot = file.find('.');
  if (dot == std::string::npos || folder.empty()) return nullptr;
  for (const std::string& alternative : AlternativePaths(folder, file.substr(0, dot))) {
    // Only files that exist, so the loader's text stays about the named file.
    struct stat st;
    if (stat(alternative.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    if ((module = NativeLibrary_Open(alternative.c_str(), nullptr, nullptr))) return module;
  }
  return nullptr;
}

// ---- Calls ----

// Up to four arguments, each a double or a text in its own position.
template <class R, int N, int I = 0, class... A>
R CallMixed(void* entry, const int32_t* types, const double* numbers, const char* const* texts, A... a) {
  if constexpr (I == N) {
    return reinterpret_cast<R (*)(A...)>(entry)(a...);
  } else {
    if (types[I] == 1) return CallMixed<R, N, I + 1>(entry, types, numbers, texts, a..., texts[I]);
    return CallMixed<R, N, I + 1>(entry, types, numbers, texts, a..., numbers[I]);
  }
}

template <size_t>
using Number = double;

template <class R, size_t... I>
R CallNumbers(void* entry, const double* numbers, std::index_sequence<I...>) {
  return reinterpret_cast<R (*)(Number<I>...)>(entry)(numbers[I]...);
}

template <class R, size_t... N>
R CallByCount(void* entry, int32_t count, const int32_t* types, const double* numbers,
              const char* const* texts, std::index_sequence<N...>) {
  R r{};
  // One instantiation per count: 0 to 4 mixed, 5 to 16 numbers only.
  (void)((count == static_cast<int32_t>(N) ? (
                                                 r =
                                                     [&] {
                                                       if constexpr (N <= kDllMaxStringArguments)
                                                         return CallMixed<R, N>(entry, types, numbers, texts);
                                                       else
                                                         return CallNumbers<R>(entry, numbers,
                                                                               std::make_index_sequence<N>{});
                                                     }(),
                                                 true)
                                           : false) ||
         ...);
  return r;
}

template <class R>
R CallEntry(const DLL_RFunction& f, const double* numbers, const char* const* texts) {
  return CallByCount<R>(f.entry, f.argumentCount, f.argumentTypes, numbers, texts,
                        std::make_index_sequence<kDllMaxArguments + 1>{});
}

// numbers[] take the numeric kinds; texts[] a string's text or a pointer.
void Marshal(int32_t argc, const RValue* args, double* numbers, const char** texts) {
  for (int32_t i = 0; i < argc && i < kDllMaxArguments; ++i) {
    switch (args[i].Kind()) {
      case VALUE_REAL:
      case VALUE_INT32:
      case VALUE_INT64:
      case VALUE_BOOL:
      case VALUE_REF:
        numbers[i] = Arg_GetReal(args, i);
        break;
      case VALUE_PTR:
        texts[i] = static_cast<const char*>(args[i].ptr);
        break;
      case VALUE_STRING:
        texts[i] = args[i].Text();
        break;
      default:
        break;
    }
  }
}

using RegisterCallbacksFn = void (*)(void*, void*, void*, void*);

std::string JoinTypes(int32_t count, const int32_t* types) {
  std::string out;
  for (int32_t i = 0; i < count; ++i) {
    if (i) out += ", ";
    out += std::to_string(types[i]);
  }
  return out;
}

// ---- Inspection ----

std::string ElfInspection(const uint8_t* head, size_t size) {
  if (size < 20) return "The file is too small to be a valid shared object.";
  const char* ownClass = sizeof(void*) == 8 ? "64-bit" : "32-bit";
  int fileClass = head[4] == 1 ? 32 : head[4] == 2 ? 64 : 0;
  if (fileClass != static_cast<int>(sizeof(void*) * 8)) {
    return "Class mismatch - library is " +
           (fileClass ? std::to_string(fileClass) + "-bit" : std::string("unknown")) + ", game is " +
           ownClass + ".";
  }
  uint16_t machine =
      static_cast<uint16_t>(head[5] == 2 ? (head[18] << 8) | head[19] : head[18] | (head[19] << 8));
  if (machine == kOwnElfMachine) return "";
  auto name = [](uint16_t m) -> const char* {
    switch (m) {
      case 3:
        return "x86/I386";
      case 40:
        return "ARM";
      case 62:
        return "x64/AMD64";
      case 183:
        return "ARM64";
      default:
        return "Unknown";
    }
  };
  bool known = machine == 3 || machine == 40 || machine == 62 || machine == 183;
  return std::string(known ? "Machine type" : "Possible machine type") + " mismatch - library is type " +
         std::to_string(machine) + " (" + name(machine) + "), game is type " +
         std::to_string(kOwnElfMachine) + " (" + name(kOwnElfMachine) + ").";
}

std::string PeInspection(FILE* file, long size) {
  uint32_t offset = 0;
  if (std::fseek(file, 60, SEEK_SET) != 0 || std::fread(&offset, 4, 1, file) != 1)
    return "Couldn't read the PE offset from the file.";
  uint32_t signature = 0;
  if (static_cast<uint64_t>(offset) + 18 >= static_cast<uint64_t>(size) ||
      std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0 || std::fread(&signature, 4, 1, file) != 1) {
    return "The file is not a valid DLL (file size of " + std::to_string(size) +
           "B is too small to fit a PE header at reported offset " + std::to_string(offset) + ").";
  }
  if (signature != 0x00004550) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", signature);
    return "The file is not a valid DLL (expected PE header at offset " + std::to_string(offset) +
           " to start with 0x00004550, got 0x" + hex + ").";
  }
  uint16_t machine = 0;
  if (std::fread(&machine, 2, 1, file) != 1) return "Couldn't check the PE signature for the file.";
  if (machine == kOwnPeMachine) return "";
  bool known = machine == 0x14C || machine == 0x200 || machine == 0x8664 || machine == 0xAA64;
  return std::string(known ? "Machine type" : "Possible machine type") + " mismatch - DLL is type " +
         std::to_string(machine) + " (" + DLL_MachineName(machine) + "), game is type " +
         std::to_string(kOwnPeMachine) + " (" + DLL_MachineName(kOwnPeMachine) + ").";
}

}  // namespace

const char* DLL_MachineName(uint32_t machine) {
  static const struct {
    uint32_t type;
    const char* name;
  } kNames[] = {{0x1, "TARGET_HOST"}, {0x14C, "x86/I386"},  {0x162, "R3000"},      {0x166, "R4000"},
                {0x168, "R10000"},    {0x169, "WCEMIPSV2"}, {0x184, "ALPHA"},      {0x1A2, "SH3"},
                {0x1A3, "SH3DSP"},    {0x1A4, "SH3E"},      {0x1A6, "SH4"},        {0x1A8, "SH5"},
                {0x1C0, "ARM"},       {0x1C2, "THUMB"},     {0x1C4, "ARMNT"},      {0x1D3, "AM33"},
                {0x1F0, "POWERPC"},   {0x1F1, "POWERPCFP"}, {0x200, "IA64"},       {0x266, "MIPS16"},
                {0x284, "ALPHA64"},   {0x366, "MIPSFPU"},   {0x466, "MIPSFPU16"},  {0x520, "TRICORE"},
                {0xCEF, "CEF"},       {0xEBC, "EBC"},       {0x8664, "x64/AMD64"}, {0x9041, "M32R"},
                {0xAA64, "ARM64"},    {0xC0EE, "CEE"}};
  for (const auto& n : kNames)
    if (n.type == machine) return n.name;
  return "Unknown";
}

std::string DLL_InspectFile(const char* path) {
  struct stat st;
  if (stat(path, &st) != 0) return "File doesn't exist.";
  if (S_ISDIR(st.st_mode)) return "Path points to a directory, not a file.";
  FILE* file = std::fopen(path, "rb");
  if (!file) return "Couldn't open the file for inspection.";
  std::unique_ptr<FILE, int (*)(FILE*)> closer(file, std::fclose);
  long size = static_cast<long>(st.st_size);
  if (size == 0) return "The file is empty.";
  if (size <= 64) return "The file is too small to be a valid DLL.";
  uint8_t head[64];
  size_t got = std::fread(head, 1, sizeof head, file);
  if (got < 2) return "Couldn't check the PE signature for the file.";
  if (got >= 4 && head[0] == 0x7F && head[1] == 'E' && head[2] == 'L' && head[3] == 'F')
    return ElfInspection(head, got);
  uint16_t word = static_cast<uint16_t>(head[0] | (head[1] << 8));
  if (word != 0x5A4D) {
    char hex[8];
    std::snprintf(hex, sizeof hex, "%04x", word);
    std::string text =
        std::string("The file is not a valid DLL (expected a 0x5a4d signature, got 0x") + hex + ").";
    uint16_t next = static_cast<uint16_t>(head[2] | (head[3] << 8));
    if ((word == 0xFACE || word == 0xFACF) && next == 0xFEED) text += " Looks like a Mac binary (DyLib).";
    if (word == 0xFECA && next == 0xBEBA) text += " Looks like a Mac binary (DyLib).";
    return text;
  }
  return PeInspection(file, size);
}

void* DLL_LoadLibrary(const char* dll, const char* function, bool reuse, std::string* resolved) {
  std::string path = ResolveLibrary(dll);
  *resolved = path.empty() ? std::string(dll) : path;
  if (reuse) {
    for (int32_t i = g_defined - 1; i >= 0; --i) {
      const DLL_RFunction* f = g_functions[static_cast<size_t>(i)].get();
      if (f && f->module && f->path == *resolved) return f->module;
    }
  }
  std::string error;
  int code = 0;
  std::string inspection;
  if (path.empty()) {
    error = "the path leaves the game's folder";
    code = 13;  // permission denied
    inspection = "Libraries load only from the game's folder.";
  } else {
    if (void* module = OpenWithAlternatives(path, &error, &code)) {
      ++g_loads;
      return module;
    }
    if (path != g_lastInspectedPath) {
      g_lastInspectedPath = path;
      g_lastInspection = DLL_InspectFile(path.c_str());
    }
    inspection = g_lastInspection;
  }
  while (!error.empty() && (error.back() == '\n' || error.back() == '\r')) error.pop_back();
  OutputConsole->Output("LoadLibraryW(\"%s\") for function \"%s\" failed with error code %d (\"%s\")%s%s\n",
                        resolved->c_str(), function, code, error.empty() ? "?" : error.c_str(),
                        inspection.empty() ? "" : ". ", inspection.c_str());
  return nullptr;
}

void* DLL_FindEntry(void* module, const char* path, const char* name, int32_t* lookupForm, int32_t count,
                    const int32_t* types) {
  if (void* entry = NativeLibrary_Find(module, name)) {
    *lookupForm = 0;
    return entry;
  }
  int32_t bytes = 0;
  for (int32_t i = 0; i < count; ++i) bytes += types[i] == 1 ? 4 : 8;
  std::string decorated = std::string("_").append(name).append("@").append(std::to_string(bytes));
  if (void* entry = NativeLibrary_Find(module, decorated.c_str())) {
    *lookupForm = 1;
    return entry;
  }
  std::string builtin = std::string("?").append(name).append("@@YAXAEAURValue@@PEAVCInstance@@1HPEAU1@@Z");
  if (void* entry = NativeLibrary_Find(module, builtin.c_str())) {
    *lookupForm = 2;
    return entry;
  }
  if (count > 0)
    OutputConsole->Output("Could not find function \"%s\" in \"%s\" with argument types [%s].\n", name, path,
                          JoinTypes(count, types).c_str());
  return nullptr;
}

int32_t DLL_Define(const char* dll, const char* name, int32_t, int32_t count, const bool* types,
                   bool resultIsString) {
  if (count > kDllMaxArguments) {
    DebugConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n",
                         name, count);
    return -1;
  }
  if (count < 0) count = 0;
  int32_t typeCodes[kDllMaxArguments] = {};
  bool anyString = false;
  for (int32_t i = 0; i < count; ++i) {
    typeCodes[i] = types[i] ? 1 : 0;
    anyString |= types[i];
  }
  if (count > kDllMaxStringArguments && anyString) {
    DebugConsole->Output(
        "ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n", name);
    return -1;
  }
  std::string path;
  void* module = DLL_LoadLibrary(dll, name, true, &path);
  if (!module) return -1;
  int32_t index = -1;
  for (int32_t i = 0; i < g_defined; ++i) {
    const DLL_RFunction* f = g_functions[static_cast<size_t>(i)].get();
    if (f && f->path == path && f->name == name) index = i;
  }
  if (index < 0) {
    if (g_defined == static_cast<int32_t>(g_functions.size())) g_functions.resize(g_functions.size() + 5);
    auto f = std::make_unique<DLL_RFunction>();
    f->module = module;
    f->path = path;
    f->name = name;
    f->entry = DLL_FindEntry(module, path.c_str(), name, &f->lookupForm, count, typeCodes);
    if (!f->entry) return -1;
    index = g_defined++;
    g_functions[static_cast<size_t>(index)] = std::move(f);
  }
  DLL_RFunction& f = *g_functions[static_cast<size_t>(index)];
  f.argumentCount = count;
  std::memcpy(f.argumentTypes, typeCodes, sizeof typeCodes);
  f.resultType = resultIsString ? 1 : 0;
  if (std::strstr(name, "RegisterCallbacks") && f.module) {
    reinterpret_cast<RegisterCallbacksFn>(f.entry)(
        reinterpret_cast<void*>(&Async_QueueEvent), reinterpret_cast<void*>(&DsMap_CreateWithValues),
        reinterpret_cast<void*>(&DsMap_AddRealLocked), reinterpret_cast<void*>(&DsMap_AddStringLocked));
  }
  return index;
}

const DLL_RFunction* DLL_GetFunction(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_functions.size())) return nullptr;
  return g_functions[static_cast<size_t>(index)].get();
}

void DLL_Call(CInstance* self, CInstance* other, int32_t index, int32_t argc, RValue* args, RValue* result) {
  RValue_Release(result);
  RValue_ConstructFromReal(result, 0);
  const DLL_RFunction* f = DLL_GetFunction(index);
  if (!f || !f->module || !f->entry) return;
  if (f->lookupForm == 2) {
    reinterpret_cast<TQL_BuiltinFunction>(f->entry)(*result, self, other, argc, args);
    return;
  }
  if (argc != f->argumentCount) return;
  double numbers[kDllMaxArguments] = {};
  const char* texts[kDllMaxArguments] = {};
  Marshal(argc, args, numbers, texts);
  if (Runner_Options().ext) return;
  if (f->resultType == 1) {
    const char* text = CallEntry<const char*>(*f, numbers, texts);
    RValue_SetString(result, text ? text : "");
  } else {
    RValue_AssignReal(result, CallEntry<double>(*f, numbers, texts));
  }
}

void DLL_Free(const char* path) {
  bool closed = false;
  for (int32_t i = 0; i < g_defined; ++i) {
    DLL_RFunction* f = g_functions[static_cast<size_t>(i)].get();
    if (!f || !f->module || f->path != path) continue;
    if (!closed) NativeLibrary_Close(f->module);
    closed = true;
    f->module = nullptr;
  }
}

int32_t DLL_CallStringFunction(const char* dll, const char* name, const char* text) {
  std::string path;
  void* module = DLL_LoadLibrary(dll, name, false, &path);
  if (!module) return -1;
  int32_t form = 0;
  const int32_t types[1] = {1};
  void* entry = DLL_FindEntry(module, path.c_str(), name, &form, 1, types);
  if (!entry) return -1;
  reinterpret_cast<void (*)(const char*)>(entry)(text);
  return 0;
}

int32_t Extension_PreGraphicsInit(const char* files, const char* name, const char* text) {
  std::string list = files ? files : "";
  size_t start = 0;
  while (start <= list.size()) {
    size_t bar = list.find('|', start);
    std::string file = list.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    // Only the game's own files: a library in the save area is never loaded.
    if (!file.empty() && LoadSave_BundleFileExists(file.c_str()))
      return DLL_CallStringFunction(file.c_str(), name, text);
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  DebugConsole->Output("Failed to initialized extension, tried files: %s.\n", list.c_str());
  return -1;
}

int32_t DLL_LoadCount() {
  return g_loads;
}

void DLL_Reset() {
  // Every slot below the count holds a definition.
  for (int32_t i = 0; i < g_defined; ++i) DLL_Free(g_functions[static_cast<size_t>(i)]->path.c_str());
  g_functions.clear();
  g_defined = 0;
  g_loads = 0;
  g_lastInspectedPath.clear();
  g_lastInspection.clear();
}

// ---- Builtins ----

namespace {

void F_ExternalDefine(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  int32_t count = argc >= 5 ? Arg_GetInt32(args, 4) : -1;
  if (argc < 5 || count < 0 || argc != count + 5) {
    Error_Report("Wrong number of arguments to external_define()");
    return;
  }
  if (count > kDllMaxArguments) {
    Error_Report("DLL functions can have at most 16 arguments");
    return;
  }
  bool types[kDllMaxArguments] = {};
  bool anyString = false;
  for (int32_t i = 0; i < count; ++i) {
    types[i] = Arg_GetReal(args, 5 + i) == 1;
    anyString |= types[i];
  }
  if (count > kDllMaxStringArguments && anyString) {
    Error_Report("DLL functions with more than 4 arguments cannot have string arguments");
    return;
  }
  int32_t callType = Arg_GetInt32(args, 2);
  bool resultIsString = Arg_GetReal(args, 3) == 1;
  int32_t index =
      DLL_Define(Arg_GetString(args, 0), Arg_GetString(args, 1), callType, count, types, resultIsString);
  RValue_AssignReal(&result, index);
  if (index < 0) Error_Report("Error defining an external function.");
}

void F_ExternalCall(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args) {
  int32_t index = argc > 0 ? Arg_GetInt32(args, 0) : -1;
  if (index < 0) {
    RValue_AssignReal(&result, -1);
    return;
  }
  DLL_Call(self, other, index, argc - 1, args + 1, &result);
}

void F_ExternalFree(RValue&, CInstance*, CInstance*, int, RValue* args) {
  DLL_Free(Arg_GetString(args, 0));
}

}  // namespace

void DLL_RegisterBuiltins() {
  Code_Function_Add("external_define", F_ExternalDefine, -1);
  Code_Function_Add("external_call", F_ExternalCall, -1);
  Code_Function_Add("external_free", F_ExternalFree, 1);
}

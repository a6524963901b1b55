// Extension packages: the table, native-function definitions, the interface
// table handed to each library, start and end calls, and the option queries.
#include "shell/extensions/extensions.h"

#include <sys/stat.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/script.h"
#include "core/code/variable_names.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "core/gc/collector.h"
#include "core/memory/mutex.h"
#include "core/memory/runtime_memory.h"
#include "core/memory/scratch_arena.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/object_base.h"
#include "core/objects/struct_pool.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"
#include "core/vm/exec/vm_exec.h"
#include "draw/sprites/sprite_files.h"
#include "ds/collections/ds_list.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_script_access.h"
#include "io/buffers/buffer_table.h"
#include "io/buffers/load_save.h"
#include "io/digests/base64.h"
#include "io/files/save_area.h"
#include "net/http_builtins.h"
#include "net/http_client.h"
#include "shell/data/game_header.h"
#include "shell/extensions/native_functions.h"
#include "shell/loop/frame_loop.h"
#include "shell/loop/runner_paths.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/variables/global_variables.h"

namespace {

constexpr uint32_t kAll = RVALUE_FLAG_ALL_ATTRIBUTES;

ExtensionPackages g_packages;
// By function id: the native-function index, the kind (0 native, -1 none)
// and the record.
std::vector<int32_t> g_dllIndex, g_kind;
std::vector<CExtensionFunction*> g_byId;

bool IsVendorPackage(const CExtensionPackage& p) {
  return p.folderName == "KestrelGames";
}

// Files with a "tql" extension carry only start and end scripts.
bool IsScriptFile(const CExtensionFile& f) {
  size_t dot = f.fileName.rfind('.');
  return dot != std::string::npos && f.fileName.compare(dot + 1, 3, "tql") == 0;
}

// ---- The interface table's own operations ----

// The printf texts of the table: the debug print and the error report cut
// at 1024 bytes, the output print at any length.
std::string FormatV(const char* format, va_list args, size_t limit) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format ? format : "", copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  if (text.size() > limit) text.resize(limit);
  return text;
}

#define KK_FORMAT_ARGS(limit)                      \
  va_list args;                                    \
  va_start(args, format);                          \
  std::string text = FormatV(format, args, limit); \
  va_end(args)

void DebugPrint(const char* format, ...) {
  KK_FORMAT_ARGS(1023);
  DebugConsole->Output("%s", text.c_str());
}

void OutputPrint(const char* format, ...) {
  KK_FORMAT_ARGS(std::string::npos);
  OutputConsole->Output("%s", text.c_str());
}

void ReportError(const char* format, ...) {
  KK_FORMAT_ARGS(1023);
  Error_ReportText(text.c_str());
}

void ShowMessage(const char* text) {
  OutputConsole->Output("%s\n", text ? text : "");
}

void* Realloc(void* block, size_t size) {
  return Runtime_Realloc(block, size);
}

void* ArgPointer(const RValue* args, int32_t i) {
  return Arg_GetPointer(args, i);
}

double ValueAsReal(const RValue* v) {
  return v->Kind() == VALUE_REAL ? v->real : RValue_AsReal(v);
}

void CopyValue(RValue* destination, const RValue* source) {
  RValue_CopyAssign(destination, source);
}

int32_t ValueKind(const RValue* v) {
  return static_cast<int32_t>(v->kind & 0xFFFFFFu);
}

void FreeValue(RValue* v) {
  RValue_AssignUndefined(v);
}

void MakeRealArray(RValue* v, int32_t count, const double* values) {
  RValue_Release(v);
  RValueArray* a = RValue_NewArray(v, count < 0 ? 0 : count);
  for (int32_t i = 0; i < count; ++i) RValue_ConstructFromReal(&a->items[i], values[i]);
}

Mutex* MutexCreate(const char* name) {
  return new Mutex(name);
}
void MutexDestroy(Mutex* m) {
  delete m;
}
void MutexLock(Mutex* m) {
  m->Lock();
}
void MutexUnlock(Mutex* m) {
  m->Unlock();
}

int32_t g_zero = 0;
int32_t* ZeroWord() {
  return &g_zero;
}

bool BundleName(char* out, int32_t size, const char* name) {
  return LoadSave_GetBundlePath(out, size, name) == 0 && out[0];
}
bool SaveName(char* out, int32_t size, const char* name) {
  return LoadSave_GetSavePath(out, size, name) == 0 && out[0];
}

bool Base64Encode(const uint8_t* input, int32_t length, char* output, int32_t outputLength) {
  if (outputLength < 4 || outputLength / 4 - 1 < (length + 2) / 3) return false;
  Base64_Encode(input, length, output, outputLength);
  return true;
}

KKObjectBase* StructOf(RValue* v) {
  return v && v->Kind() == VALUE_OBJECT ? RValue_GetObject(v) : nullptr;
}
void StructCreate(RValue* v) {
  KKObjectBase_InitAsStruct(Struct_New(v));
}
void StructAddBool(RValue* v, const char* name, bool value) {
  if (KKObjectBase* o = StructOf(v)) o->AddBool(name, value, kAll);
}
void StructAddDouble(RValue* v, const char* name, double value) {
  if (KKObjectBase* o = StructOf(v)) o->AddReal(name, value, kAll);
}
void StructAddInt(RValue* v, const char* name, int32_t value) {
  if (KKObjectBase* o = StructOf(v)) o->AddReal(name, value, kAll);
}
void StructAddValue(RValue* v, const char* name, const RValue* value) {
  if (KKObjectBase* o = StructOf(v)) KKObjectBase_AddValue(o, name, value, kAll);
}
void StructAddString(RValue* v, const char* name, const char* text) {
  if (KKObjectBase* o = StructOf(v)) o->AddString(name, text, kAll);
}
void StructAddInt64(RValue* v, const char* name, int64_t value) {
  if (KKObjectBase* o = StructOf(v)) o->AddInt64(name, value, kAll);
}
RValue* StructGetMember(RValue* v, const char* name) {
  KKObjectBase* o = StructOf(v);
  return o ? KKObjectBase_FindVarRefByName(o, name) : nullptr;
}

// Writes up to *count member names, sets *count to the number written and
// returns the member count.
int32_t StructGetKeys(RValue* v, const char** names, int32_t* count) {
  KKObjectBase* o = StructOf(v);
  if (!o || !o->variables) {
    if (count) *count = 0;
    return 0;
  }
  int32_t room = count ? *count : 0, written = 0;
  MemberMap_ForEach(o->variables, [&](int32_t id, RValue*) {
    if (names && written < room) names[written++] = Code_Variable_GetName(id);
  });
  if (count) *count = written;
  return MemberMap_Count(o->variables);
}

KKObjectBase* ArgStruct(const RValue* args, int32_t i) {
  if (args[i].Kind() == VALUE_OBJECT) return RValue_GetObject(&args[i]);
  Error_Report("%s argument %d incorrect type (%s) expecting a struct (object)", Builtin_CurrentName(), i,
               RValue_KindName(&args[i]));
  return nullptr;
}

// The HTTP requests in the table's call shapes.
int32_t HttpGet(const char* url, int32_t, HttpCompletion completion, HttpCleanup cleanup, void* user) {
  return Http_Get(url, completion, cleanup, user);
}
int32_t HttpRequestWithMap(const char* url, const char* method, int32_t headerMap, const void* body,
                           HttpCompletion completion, HttpCleanup cleanup, void* user, int32_t bodySize) {
  int32_t contentLength = 0;
  bool cookie = false;
  std::string headers = Http_BuildHeaderText(headerMap, &contentLength, &cookie);
  return Http_Request(url, method, headers.c_str(), body, completion, cleanup, user, bodySize, false);
}

int32_t BufferPosition(int32_t index) {
  IBuffer* b = Buffer_Get(index);
  return b ? b->position : -1;
}
void* BufferData(int32_t index) {
  IBuffer* b = Buffer_Get(index);
  return b ? b->data : nullptr;
}

void Extension_GetOptionValue(RValue* result, const char* extension, const char* option) {
  RValue_AssignUndefined(result);
  Extension_GetOptionValueAt(Extension_FindPackage(extension ? extension : ""), option ? option : "", result);
}
double Extension_GetOptionReal(const char* extension, const char* option) {
  RValue v;
  RValue_ConstructUndefined(&v);
  Extension_GetOptionValue(&v, extension, option);
  double d = v.Kind() == VALUE_REAL ? v.real : 0;
  RValue_Release(&v);
  return d;
}
// The text lives in the scratch arena until the next frame: the value it
// was read from is gone when this returns.
const char* Extension_GetOptionString(const char* extension, const char* option) {
  RValue v;
  RValue_ConstructUndefined(&v);
  Extension_GetOptionValue(&v, extension, option);
  const char* text = Arg_GetString(&v, 0);
  size_t length = std::strlen(text) + 1;
  char* copy = static_cast<char*>(ScratchAlloc(length));
  std::memcpy(copy, text, length);
  RValue_Release(&v);
  return copy;
}

// The sandbox's allow lists: a folder entry covers every path under it.
void AllowReadFolder(const char* path) {
  if (!FileAllowList_HasExact(FileAllowList_Reading(), path))
    FileAllowList_Add(&FileAllowList_Reading(), path, true);
}
void AllowReadFile(const char* path) {
  if (!FileAllowList_Match(FileAllowList_Reading(), path))
    FileAllowList_Add(&FileAllowList_Reading(), path, false);
}
void AllowWriteFolder(const char* path) {
  if (!FileAllowList_HasExact(FileAllowList_Saving(), path))
    FileAllowList_Add(&FileAllowList_Saving(), path, true);
}
void AllowWriteFile(const char* path) {
  if (!FileAllowList_Match(FileAllowList_Saving(), path))
    FileAllowList_Add(&FileAllowList_Saving(), path, false);
}
bool ReadFolderAllowed(const char* path) {
  return FileAllowList_HasExact(FileAllowList_Reading(), path);
}
bool WriteAllowed(const char* path) {
  return FileAllowList_Match(FileAllowList_Saving(), path);
}
void AddToReadList(const char* path, bool folder) {
  FileAllowList_Add(&FileAllowList_Reading(), path, folder);
}
bool FolderExists(const char* path) {
  struct stat st;
  return path && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}
const char* SavePrefix() {
  return GetSavePrePend().c_str();
}

bool ExtensionFlag() {
  return Game_Header().extensionFlag;
}

int32_t ArrayLength(const RValue* v) {
  return v && v->Kind() == VALUE_ARRAY && v->array ? v->array->length : -1;
}

template <class F>
void* Slot(F f) {
  return reinterpret_cast<void*>(f);
}

// ---- Start and end ----

// The first function named `name` in the package, files and functions in
// order.
CExtensionFunction* FindInPackage(const CExtensionPackage& p, const std::string& name) {
  for (const auto& f : p.files)
    if (f)
      for (const auto& fn : f->functions)
        if (fn->name == name) return fn.get();
  return nullptr;
}

bool RunFileFunctions(bool starting) {
  for (const auto& p : g_packages) {
    if (!p) continue;
    for (const auto& f : p->files) {
      if (!f) continue;
      const std::string& name = starting ? f->initName : f->finalName;
      if (name.empty()) continue;
      // A hidden instance to run as; the collector sees it through a root.
      auto* instance = new CInstance(0, 0, 0, starting ? Object_InternalIndex() : 0, false);
      GC_EngineRootInstances()[2] = AsObject(instance);
      struct Drop {
        CInstance* i;
        ~Drop() {
          GC_EngineRootInstances()[2] = nullptr;
          Instance_LetGoHidden(i);
        }
      } drop{instance};
      int32_t script = Script_FindIndex(("tql_Script_" + name).c_str());
      if (script >= 0) {
        RValue result;
        RValue_ConstructUndefined(&result);
        bool ran = Script_Run(script, instance, instance, 0, &result, nullptr);
        RValue_Release(&result);
        if (!ran) {
          Error_ReportText(Error_State().lastText.Kind() == VALUE_STRING ? Error_State().lastText.Text()
                                                                         : "");
          if (Error_State().suppressed) return false;
        }
        continue;
      }
      CExtensionFunction* fn = FindInPackage(*p, name);
      if (!fn) {
        Error_Report(starting ? "Could not locate initialization function %s"
                              : "Could not locate finalization function %s",
                     name.c_str());
        if (Error_State().suppressed) return false;
        continue;
      }
      if (fn->id >= 0 && fn->id < static_cast<int32_t>(g_kind.size()) &&
          g_kind[static_cast<size_t>(fn->id)] == 0) {
        RValue result;
        RValue_ConstructUndefined(&result);
        DLL_Call(instance, instance, g_dllIndex[static_cast<size_t>(fn->id)], 0, nullptr, &result);
        RValue_Release(&result);
      }
    }
  }
  return true;
}

// ---- Option values ----

void DecodeOption(const CExtensionOption& o, RValue* result) {
  std::vector<uint8_t> bytes(o.value.size() * 3 / 4 + 4);
  Base64_Decode(o.value.c_str(), static_cast<int32_t>(bytes.size()), bytes.data(), true);
  const char* text = reinterpret_cast<const char*>(bytes.data());
  switch (o.kind) {
    case 0:
      RValue_Release(result);
      RValue_ConstructFromBool(result, std::strcmp(text, "True") == 0);
      break;
    case 1:
      RValue_AssignReal(result, std::strtod(text, nullptr));
      break;
    case 2:
      RValue_SetString(result, text);
      break;
    default:
      RValue_AssignUndefined(result);
      break;
  }
}

const CExtensionPackage* PackageAt(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_packages.size())) return nullptr;
  return g_packages[static_cast<size_t>(index)].get();
}

}  // namespace

bool Extension_Load(std::span<const uint8_t> image, size_t offset, size_t size, std::string* error) {
  ExtensionPackages packages;
  if (!EXTN_Read(image, offset, size, &packages, error)) return false;
  g_packages = std::move(packages);
  return true;
}

void Extension_FillInterface(KKRunnerInterface& t) {
  for (void*& slot : t) slot = nullptr;
  t[0] = Slot(DebugPrint);
  t[1] = Slot(OutputPrint);
  t[2] = Slot(ShowMessage);
  t[3] = Slot(ReportError);
  t[4] = Slot(Runtime_Alloc);
  t[5] = Slot(Realloc);
  t[6] = Slot(Runtime_Free);
  t[7] = Slot(String_Dup);
  t[8] = Slot(Arg_GetBool);
  t[9] = Slot(Arg_GetFloat);
  t[10] = Slot(Arg_GetReal);
  t[11] = Slot(Arg_GetInt32);
  t[12] = Slot(Arg_GetUInt32);
  t[13] = Slot(Arg_GetInt64);
  t[14] = Slot(ArgPointer);
  t[15] = Slot(Arg_GetNumberOrPointer);
  t[16] = Slot(Arg_GetString);
  t[17] = Slot(RValue_AsBool);
  t[18] = Slot(ValueAsReal);
  t[19] = Slot(RValue_AsPointer);
  t[20] = Slot(RValue_AsInt64);
  t[21] = Slot(RValue_AsInt32);
  t[22] = Slot(RValue_GetHash);
  t[23] = Slot(Array_SetValue);
  t[24] = Slot(Array_Access);
  t[25] = Slot(CopyValue);
  t[26] = Slot(ValueKind);
  t[27] = Slot(FreeValue);
  t[28] = Slot(RValue_SetString);
  t[29] = Slot(MakeRealArray);
  t[30] = Slot(Script_FindByShortName);
  t[32] = Slot(static_cast<bool (*)(const char*, int32_t*)>(Code_Function_Find));
  t[33] = Slot(HttpGet);
  t[34] = Slot(Http_PostString);
  t[35] = Slot(HttpRequestWithMap);
  t[36] = Slot(Sprite_CompleteHttpImage);
  t[37] = Slot(Sprite_FreeHttpContext);
  t[38] = Slot(Sprite_CreateEmptyRequest);
  t[39] = Slot(Timing_Time);
  t[40] = Slot(Timing_Sleep);
  t[41] = Slot(MutexCreate);
  t[42] = Slot(MutexDestroy);
  t[43] = Slot(MutexLock);
  t[44] = Slot(MutexUnlock);
  t[45] = Slot(Async_QueueEvent);
  t[46] = Slot(Async_QueueEventWithBuffer);
  t[47] = Slot(DsMap_CreateWithValues);
  t[48] = Slot(DsMap_AddRealLocked);
  t[49] = Slot(DsMap_AddStringLocked);
  t[50] = Slot(DsMap_AddInt64Locked);
  t[51] = Slot(Extension_BufferGetContent);
  t[52] = Slot(Extension_BufferWriteContent);
  t[53] = Slot(Buffer_Create);
  t[54] = Slot(ZeroWord());
  t[55] = Slot(Async_RequestIdCounter());
  t[56] = Slot(DsList_Create);
  t[57] = Slot(DsMap_AddList);
  t[58] = Slot(DsList_AddMap);
  t[59] = Slot(DsMap_ClearLocked);
  t[60] = Slot(DsList_ClearLocked);
  t[61] = Slot(LoadSave_BundleFileExists);
  t[62] = Slot(BundleName);
  t[63] = Slot(LoadSave_SaveFileExists);
  t[64] = Slot(SaveName);
  t[65] = Slot(Base64Encode);
  t[66] = Slot(DsList_AddInt64);
  t[67] = Slot(AllowReadFolder);
  t[68] = Slot(AllowReadFile);
  t[69] = Slot(AllowWriteFolder);
  t[70] = Slot(AllowWriteFile);
  t[71] = Slot(RValue_KindName);
  t[72] = Slot(DsMap_AddBoolLocked);
  t[73] = Slot(DsMap_AddValueLocked);
  t[74] = Slot(DsMap_DestroyLocked);
  t[75] = Slot(StructCreate);
  t[76] = Slot(StructAddBool);
  t[77] = Slot(StructAddDouble);
  t[78] = Slot(StructAddInt);
  t[79] = Slot(StructAddValue);
  t[80] = Slot(StructAddString);
  t[81] = Slot(ReadFolderAllowed);
  t[82] = Slot(WriteAllowed);
  t[83] = Slot(AddToReadList);
  t[84] = Slot(FolderExists);
  t[85] = Slot(Buffer_Get);
  t[86] = Slot(BufferPosition);
  t[87] = Slot(BufferData);
  t[88] = Slot(SavePrefix);
  t[89] = Slot(StructAddInt);
  t[90] = Slot(StructAddInt64);
  t[91] = Slot(StructGetMember);
  t[92] = Slot(StructGetKeys);
  t[93] = Slot(ArgStruct);
  t[94] = Slot(Extension_GetOptionValue);
  t[95] = Slot(Extension_GetOptionString);
  t[96] = Slot(Extension_GetOptionReal);
  t[97] = Slot(ExtensionFlag);
  t[98] = Slot(ArrayLength);
  // Slot 31 stays null.
}

void Extension_Prepare() {
  int32_t highest = 0;
  for (const auto& p : g_packages) {
    if (!p || IsVendorPackage(*p)) continue;
    for (const auto& f : p->files)
      if (f)
        for (const auto& fn : f->functions) highest = std::max(highest, fn->id);
  }
  g_dllIndex.assign(static_cast<size_t>(highest) + 1, -1);
  g_kind.assign(static_cast<size_t>(highest) + 1, -1);
  g_byId.assign(static_cast<size_t>(highest) + 1, nullptr);
  for (const auto& p : g_packages) {
    if (!p || IsVendorPackage(*p)) continue;
    for (const auto& f : p->files) {
      if (!f || IsScriptFile(*f)) continue;
      for (const auto& fn : f->functions) {
        fn->package = p.get();
        size_t id = static_cast<size_t>(fn->id);
        g_byId[id] = fn.get();
        bool types[17] = {};
        int32_t count = fn->argumentCount < 0 ? 0 : fn->argumentCount;
        for (int32_t i = 0; i < count && i < 16; ++i) types[i] = fn->argumentTypes[i] == 1;
        g_dllIndex[id] = DLL_Define(f->fileName.c_str(), fn->externalName.c_str(), fn->kind != 12, count,
                                    types, fn->returnType == 1);
        g_kind[id] = 0;
      }
      static const char* const kInitialise[] = {"?KKExtensionInitialise@@YAXPEBUKKRunnerInterface@@_K@Z",
                                                "?KKExtensionInitialise@@YA_NPEBUKKRunnerInterface@@_K@Z",
                                                "?KKExtensionInitialise@@YANPEBUKKRunnerInterface@@_K@Z"};
      for (const char* name : kInitialise) {
        int32_t index = DLL_Define(f->fileName.c_str(), name, 0, 0, nullptr, false);
        const DLL_RFunction* entry = DLL_GetFunction(index);
        if (!entry || !entry->entry) continue;
        KKRunnerInterface table;
        Extension_FillInterface(table);
        reinterpret_cast<void (*)(const void*, unsigned long long)>(entry->entry)(table, sizeof table);
        break;
      }
    }
  }
}

bool Extension_Initialize() {
  return RunFileFunctions(true);
}

bool Extension_Finalize() {
  return RunFileFunctions(false);
}

bool Extension_Call(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                    RValue* result) {
  if (id < 0 || id >= static_cast<int32_t>(g_kind.size()) || g_kind[static_cast<size_t>(id)] != 0)
    return false;
  DLL_Call(self, other, g_dllIndex[static_cast<size_t>(id)], argc, args, result);
  return true;
}

bool Extension_CallById(CInstance* self, CInstance* other, int32_t id, int32_t argc, RValue* args,
                        RValue* result) {
  return Extension_Call(self, other, id - FUNCTION_ID_EXTENSION_BASE, argc, args, result);
}

int32_t Extension_FindPackage(const char* name) {
  for (size_t i = 0; i < g_packages.size(); ++i)
    if (g_packages[i] && g_packages[i]->name == name) return static_cast<int32_t>(i);
  return -1;
}

int32_t Extension_FindFunctionId(const char* name) {
  for (const auto& p : g_packages)
    if (p)
      if (CExtensionFunction* fn = FindInPackage(*p, name)) return fn->id;
  return -1;
}

void Extension_Reset() {
  g_packages.clear();
  g_dllIndex.clear();
  g_kind.clear();
  g_byId.clear();
}

const ExtensionPackages& Extension_Packages() {
  return g_packages;
}

int32_t Extension_HighestId() {
  return static_cast<int32_t>(g_kind.size()) - 1;
}

int32_t Extension_DllIndex(int32_t id) {
  return id >= 0 && id < static_cast<int32_t>(g_dllIndex.size()) ? g_dllIndex[static_cast<size_t>(id)] : -1;
}

void Extension_GetVersion(int32_t package, RValue* result) {
  if (const CExtensionPackage* p = PackageAt(package)) RValue_SetString(result, p->version.c_str());
}

void Extension_GetOptionCount(int32_t package, RValue* result) {
  if (const CExtensionPackage* p = PackageAt(package))
    RValue_AssignReal(result, static_cast<double>(p->options.size()));
}

void Extension_GetOptionNames(int32_t package, RValue* result) {
  const CExtensionPackage* p = PackageAt(package);
  if (!p) return;
  RValue_Release(result);
  RValueArray* a = RValue_NewArray(result, static_cast<int32_t>(p->options.size()));
  for (size_t i = 0; i < p->options.size(); ++i)
    RValue_InitString(&a->items[i], p->options[i] ? p->options[i]->name.c_str() : "");
}

void Extension_GetOptions(int32_t package, RValue* result) {
  const CExtensionPackage* p = PackageAt(package);
  if (!p) return;
  RValue_Release(result);
  KKObjectBase* out = Struct_New(result);
  KKObjectBase_InitAsStruct(out);
  for (const auto& o : p->options) {
    if (!o) continue;
    RValue v;
    RValue_ConstructUndefined(&v);
    DecodeOption(*o, &v);
    KKObjectBase_AddValue(out, o->name.c_str(), &v, kAll);
    RValue_Release(&v);
  }
}

void Extension_GetOptionValueAt(int32_t package, const char* option, RValue* result) {
  const CExtensionPackage* p = PackageAt(package);
  if (!p) return;
  for (const auto& o : p->options)
    if (o && o->name == option) {
      DecodeOption(*o, result);
      return;
    }
}

// ---- The extension queries ----

namespace {

bool CountIs(int argc, int want, const char* name) {
  if (argc == want) return true;
  Error_Report("%s() - requires %s to be passed in", name, want == 1 ? "one argument" : "two arguments");
  return false;
}

void F_ExtensionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (!CountIs(argc, 1, "extension_exists")) return;
  RValue_AssignReal(&result, Extension_FindPackage(Arg_GetString(args, 0)) >= 0 ? 1 : 0);
}

template <void (*Query)(int32_t, RValue*)>
void PackageQuery(RValue& result, int argc, RValue* args, const char* name) {
  RValue_AssignUndefined(&result);
  if (!CountIs(argc, 1, name)) return;
  Query(Extension_FindPackage(Arg_GetString(args, 0)), &result);
}

void F_ExtensionGetVersion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  PackageQuery<Extension_GetVersion>(result, argc, args, "extension_get_version");
}
void F_ExtensionGetOptions(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  PackageQuery<Extension_GetOptions>(result, argc, args, "extension_get_options");
}
void F_ExtensionGetOptionCount(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  PackageQuery<Extension_GetOptionCount>(result, argc, args, "extension_get_option_count");
}
void F_ExtensionGetOptionNames(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  PackageQuery<Extension_GetOptionNames>(result, argc, args, "extension_get_option_names");
}
void F_ExtensionGetOptionValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignUndefined(&result);
  if (!CountIs(argc, 2, "extension_get_option_value")) return;
  Extension_GetOptionValueAt(Extension_FindPackage(Arg_GetString(args, 0)), Arg_GetString(args, 1), &result);
}

}  // namespace

void Extension_RegisterBuiltins() {
  Code_Function_Add("extension_exists", F_ExtensionExists, 1);
  Code_Function_Add("extension_get_version", F_ExtensionGetVersion, 1);
  Code_Function_Add("extension_get_options", F_ExtensionGetOptions, 1);
  Code_Function_Add("extension_get_option_count", F_ExtensionGetOptionCount, 1);
  Code_Function_Add("extension_get_option_names", F_ExtensionGetOptionNames, 1);
  Code_Function_Add("extension_get_option_value", F_ExtensionGetOptionValue, 2);
}

// Compiled in a batch with other files: the macros end here.
#undef KK_FORMAT_ARGS

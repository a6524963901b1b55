#include "shell/builtins/os_builtins.h"

#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/events/async_queue.h"
#include "core/memory/memory_manager.h"
#include "core/objects/array_results.h"
#include "core/values/counted_string.h"
#include "core/values/value.h"
#include "draw/graphics/surface.h"
#include "draw/graphics/window_builtins.h"
#include "ds/collections/ds_map.h"
#include "ds/collections/ds_registry.h"
#include "gfx/display/display.h"
#include "gfx/display/window.h"
#include "io/buffers/load_save.h"
#include "io/digests/base64.h"
#include "io/files/save_area.h"
#include "net/kk_socket.h"
#include "platform/gpu/device.h"
#include "platform/machine_id.h"
#include "platform/window.h"
#include "rollback/rollback_game.h"
#include "shell/builtins/release_mode.h"
#include "shell/data/game_header.h"
#include "shell/window/pause_event.h"
#include "shell/window/wallpaper_config.h"
#include "world/rooms/room_draw.h"
#include "world/variables/global_variables.h"

extern char** environ;

#define BUILTIN(name)                                                                           \
  void name([[maybe_unused]] RValue& result, CInstance*, CInstance*, [[maybe_unused]] int argc, \
            [[maybe_unused]] RValue* args)

namespace {

void Real(RValue& result, double value) {
  RValue_AssignReal(&result, value);
}

// The first of the locale variables that names a language.
bool UserLocale(std::string* language, std::string* region) {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"})
    if (OS_ParseLocale(std::getenv(name), language, region)) return true;
  return false;
}

const char* Copy16(char* buffer, const std::string& text) {
  std::strncpy(buffer, text.c_str(), 15);
  buffer[15] = 0;
  return buffer;
}

bool SpawnXdgOpen(const char* url) {
  // The URL is one argument of its own: no shell sees it.
  char program[] = "xdg-open";
  std::string copy = url;
  char* argv[] = {program, copy.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

}  // namespace

bool OS_ParseLocale(const char* value, std::string* language, std::string* region) {
  if (value == nullptr || *value == 0 || std::strcmp(value, "C") == 0 || std::strcmp(value, "POSIX") == 0 ||
      std::strncmp(value, "C.", 2) == 0)
    return false;
  const char* p = value;
  language->clear();
  region->clear();
  while (*p && std::isalpha(static_cast<unsigned char>(*p))) language->push_back(*p++);
  if (language->empty()) return false;
  if (*p == '_' || *p == '-') {
    ++p;
    while (*p && std::isalnum(static_cast<unsigned char>(*p))) region->push_back(*p++);
  }
  return true;
}

const char* OS_GetLanguage() {
  static char buffer[16];
  std::string language = "en", region;
  UserLocale(&language, &region);
  return Copy16(buffer, language);
}

const char* OS_GetRegion() {
  static char buffer[16];
  std::string language, region;
  if (!UserLocale(&language, &region)) region.clear();
  return Copy16(buffer, region);
}

double OS_VersionOfRelease(const char* release) {
  char* end = nullptr;
  const long major = std::strtol(release, &end, 10);
  if (end == release) return -1;
  long minor = 0;
  if (*end == '.') minor = std::strtol(end + 1, nullptr, 10);
  return static_cast<double>(major) * 65536.0 + static_cast<double>(minor);
}

double OS_GetVersion() {
  utsname name{};
  if (uname(&name) != 0) return -1;
  return OS_VersionOfRelease(name.release);
}

bool OS_IsInternetConnected() {
  return Network_GetConnectionState() == 2;
}

float Display_GetDpiX() {
  float x = 0, y = 0;
  platform::Display_Dpi(&x, &y);
  return x > 0 ? x : 96.0f;
}

float Display_GetDpiY() {
  float x = 0, y = 0;
  platform::Display_Dpi(&x, &y);
  return y > 0 ? y : 96.0f;
}

std::string OS_NormaliseUrl(const char* url) {
  std::string out;
  for (const char* p = url; *p; ++p) {
    const char c = *p == '\\' ? '/' : *p;
    // A slash after a slash goes, unless that first slash follows a colon.
    if (c == '/' && !out.empty() && out.back() == '/') {
      const bool afterColon = out.size() >= 2 && out[out.size() - 2] == ':';
      if (!afterColon) continue;
    }
    out.push_back(c);
  }
  return out;
}

char* OS_GetMachineId() {
  return String_Dup(platform::MachineId().c_str());
}

int OpenURL(const char* url) {
  const std::string normalised = OS_NormaliseUrl(url);
  // The opener would take a leading '-' as one of its own options.
  if (normalised.empty() || normalised[0] == '-' || !SpawnXdgOpen(normalised.c_str())) {
    DebugConsole->Output("OpenURL: ShellExecute failed.");
    return 1;
  }
  return 0;
}

void Stub_Zero(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Real(result, 0);
}
void Stub_MinusOne(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Real(result, -1);
}
void Stub_Win8(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Real(result, 0);
  DebugConsole->Output("Windows8 functionality not supported\n");
}
void Stub_UWP(RValue& result, CInstance*, CInstance*, int, RValue*) {
  Real(result, 0);
  DebugConsole->Output("Windows UWP functionality not supported\n");
}

CloudHook& OS_CloudHook() {
  static CloudHook hook = [](int32_t, const char*, int32_t, const char*,
                             int32_t (*)(HTTP_REQ_CONTEXT*, void*, int32_t*)) {};
  return hook;
}

int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* cloud = static_cast<CloudRequest*>(request);
  // The received bytes as text; a description length beyond them takes them all.
  const std::string bytes(cloud->received.begin(), cloud->received.end());
  const size_t split = std::min(bytes.size(), static_cast<size_t>(std::max(cloud->descriptionLength, 0)));
  const std::string description = bytes.substr(0, split);
  const std::string answer = bytes.substr(split);
  DebugConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n",
                       static_cast<int>(cloud->contentLength), static_cast<int>(cloud->sizeDownloaded),
                       bytes.c_str());
  const bool failed = cloud->status < 0;
  const char* error = failed ? answer.c_str() : nullptr;
  const char* reply = cloud->status == 0 ? answer.c_str() : nullptr;
  *asyncLoad =
      DsMap_CreateWithValues(5, "id", static_cast<double>(cloud->id), nullptr, "errorString", 0.0, error,
                             "resultString", 0.0, reply, "status", static_cast<double>(cloud->status),
                             nullptr, "description", 0.0, failed ? nullptr : description.c_str());
  return 67;
}

namespace {

bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix)
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  return true;
}

BUILTIN(F_UrlOpen) {
  // The _ext and _full forms pass on only their first argument.
  if (argc < 1) {
    Error_Report("Illegal argument count");
    return;
  }
  if (args[0].Kind() != VALUE_STRING) {
    Error_Report("Illegal argument type");
    return;
  }
  Real(result, 0);
  const char* text = Arg_GetString(args, 0);
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr || colon == text + 1) {
    char path[1024] = {};
    if (LoadSave_SaveFileExists(text))
      LoadSave_GetSavePath(path, sizeof path, text);
    else if (LoadSave_BundleFileExists(text))
      LoadSave_GetBundlePath(path, sizeof path, text);
    else {
      Error_Report(
          "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or "
          "included "
          "file.");
      return;
    }
    if (path[0] != 0) {
      const std::string url = std::string("file:/") + path;
      Real(result, OpenURL(url.c_str()));
      return;
    }
  }
  if (StartsWithNoCase(text, "file:/") || StartsWithNoCase(text, "javascript:")) {
    Error_Report("Requested URI protocol is not supported.");
    return;
  }
  Real(result, OpenURL(text));
}
// The three forms check the count of the one argument they pass on.
BUILTIN(F_UrlOpenOne) {
  F_UrlOpen(result, nullptr, nullptr, argc == 1 ? 1 : 0, args);
}
BUILTIN(F_UrlOpenExt) {
  F_UrlOpen(result, nullptr, nullptr, argc == 2 ? 1 : 0, args);
}
BUILTIN(F_UrlOpenFull) {
  F_UrlOpen(result, nullptr, nullptr, argc == 3 ? 1 : 0, args);
}
BUILTIN(F_UrlGetDomain) {
  RValue_SetString(&result, "localhost");
}

BUILTIN(F_OsGetConfig) {
  const std::string& name = Game_Header().configName;
  RValue_SetString(&result, name.empty() ? "Default" : name.c_str());
}
BUILTIN(F_OsGetLanguage) {
  RValue_SetString(&result, OS_GetLanguage());
}
BUILTIN(F_OsGetRegion) {
  RValue_SetString(&result, OS_GetRegion());
}
BUILTIN(F_OsIsNetworkConnected) {
  RValue_AssignBool(&result, false);
  const int attempt = argc > 0 ? Arg_GetInt32(args, 0) : 1;
  if (attempt < 0 || attempt > 3) {
    Error_Report("os_is_network_connected called with unsupported attempt_connection parameter (%d)\n",
                 attempt);
    return;
  }
  RValue_AssignBool(&result, OS_IsInternetConnected());
}
BUILTIN(F_OsIsPaused) {
  Real(result, Pause_IsPaused() ? 1 : 0);
}
BUILTIN(F_GetTimer) {
  Real(result, static_cast<double>(Timing_Time()));
}
BUILTIN(F_CodeIsCompiled) {
  Real(result, 1);
}
BUILTIN(F_DisplayGetDpiX) {
  Real(result, Display_GetDpiX());
}
BUILTIN(F_DisplayGetDpiY) {
  Real(result, Display_GetDpiY());
}

void ApplyGUIIfDrawing() {
  if (Room_InGUIPass()) Display_ApplyGUISize();
}

BUILTIN(F_DisplaySetGuiSize) {
  GUISizeSettings s;
  s.guiWidth = Arg_GetInt32(args, 0);
  s.guiHeight = Arg_GetInt32(args, 1);
  Room_SetGUISize(s);
  ApplyGUIIfDrawing();
  Real(result, 0);
}
BUILTIN(F_DisplaySetGuiMaximise) {
  GUISizeSettings s;
  s.maximise = true;
  const bool bothMinusOne = argc == 2 && Arg_GetReal(args, 0) == -1 && Arg_GetReal(args, 1) == -1;
  if (!bothMinusOne) {
    if (argc > 0) s.scaleX = static_cast<float>(Arg_GetReal(args, 0));
    if (argc > 1) s.scaleY = static_cast<float>(Arg_GetReal(args, 1));
    if (argc > 2) s.offsetX = static_cast<float>(Arg_GetReal(args, 2));
    if (argc > 3) s.offsetY = static_cast<float>(Arg_GetReal(args, 3));
  }
  Room_SetGUISize(s);
  ApplyGUIIfDrawing();
}

// The GUI layer's size along one axis: the size asked for, else the window's
// (maximised or no application surface) or the application surface's.
int GuiExtent(bool horizontal) {
  const GUISizeSettings s = Room_GetGUISize();
  int size = horizontal ? s.guiWidth : s.guiHeight;
  if (size < 0) {
    const int app = GR_Surface_ApplicationId();
    if (s.maximise || !GR_Surface_Exists(app))
      size = horizontal ? g_Display.window_width : g_Display.window_height;
    else
      size = horizontal ? GR_Surface_GetWidth(app) : GR_Surface_GetHeight(app);
  }
  float scale = horizontal ? s.scaleX : s.scaleY;
  if (scale == 0) scale = 1;
  return static_cast<int>(static_cast<float>(size) / scale);
}
BUILTIN(F_DisplayGetGuiWidth) {
  Real(result, GuiExtent(true));
}
BUILTIN(F_DisplayGetGuiHeight) {
  Real(result, GuiExtent(false));
}

BUILTIN(F_OsGetInfo) {
  const char* description = "";
  const void* device = g_Display.device;
  if (g_Display.device != nullptr) description = g_Display.device->adapter().description;
  int32_t map = -1;
  {
    DsMutex_Lock(nullptr);
    map = DsMap_CreateWithValues(0);
    CDS_Map* m = DsMap_Get(map);
    m->AddStringKey("video_adapter_description", 0, description);
    for (const char* key : {"video_adapter_vendorid", "video_adapter_deviceid", "video_adapter_subsysid",
                            "video_adapter_revision", "video_adapter_dedicatedvideomemory",
                            "video_adapter_dedicatedsystemmemory", "video_adapter_sharedsystemmemory"})
      m->AddStringKey(key, 0, nullptr);
    // One GPU device stands for the device, its context and its swap chain.
    for (const char* key : {"video_d3d11_device", "video_d3d11_context", "video_d3d11_swapchain"}) {
      RValue k(key), v;
      v.i64 = static_cast<int64_t>(reinterpret_cast<intptr_t>(device));
      v.flags = 0;
      v.kind = VALUE_PTR;
      m->Add(&k, &v);
    }
    DsMutex_Unlock();
  }
  char* id = OS_GetMachineId();
  if (std::strcmp(id, "NOT YET SUPPORTED") != 0) {
    std::string udid = id;
    if (udid.size() > 2047) udid.resize(2047);
    DsMap_AddString(map, "udid", udid.c_str());
  }
  KK_FREE(id);
  DsMap_AddReal(map, "is64bit", 1);
  Real(result, map);
}

BUILTIN(F_KestrelGetDevice) {
  Real(result, -1);
}
BUILTIN(F_Base64Encode) {
  const char* text = Arg_GetString(args, 0);
  const int32_t n = static_cast<int32_t>(std::strlen(text));
  std::vector<char> out(static_cast<size_t>(n) * 4 / 3 + 4, 0);
  Base64_Encode(reinterpret_cast<const uint8_t*>(text), n, out.data(), static_cast<int32_t>(out.size()));
  RValue_SetString(&result, out.data());
}
BUILTIN(F_Base64Decode) {
  const char* text = Arg_GetString(args, 0);
  const size_t n = std::strlen(text);
  std::vector<uint8_t> out(n * 3 / 4 + 4, 0);
  Base64_Decode(text, static_cast<int32_t>(out.size()), out.data(), true);
  out.back() = 0;
  RValue_SetString(&result, reinterpret_cast<const char*>(out.data()));
}

// Cloud saving has no service here: the hook takes the request and does
// nothing, and the request still gets its id (the one the next asynchronous
// request would receive; the counter is not advanced).
bool CloudArguments(int argc, RValue* args) {
  if (argc != 2) {
    Error_Report("Illegal argument count");
    return false;
  }
  if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
    Error_Report("Illegal argument type");
    return false;
  }
  return true;
}
// One of the two arguments may be a number; it reads as no text.
const char* TextOrEmpty(const RValue& v) {
  return v.Kind() == VALUE_STRING && v.str ? v.str->text : "";
}
void CloudSave(RValue& result, const char* data, int32_t size, const char* description) {
  const int32_t id = *Async_RequestIdCounter();
  if (CloudHook hook = OS_CloudHook()) hook(id, data, size, description, CloudFuncAsync);
  Real(result, id);
}
BUILTIN(F_CloudFileSave) {
  if (!CloudArguments(argc, args)) return;
  const char* name = TextOrEmpty(args[0]);
  int32_t size = 0;
  uint8_t* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                                : LoadSave_ReadBundleFile(name, &size);
  if (data == nullptr) {
    DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
    Real(result, 0);
    return;
  }
  // With a terminating zero, as the back end takes text.
  std::vector<char> text(reinterpret_cast<char*>(data), reinterpret_cast<char*>(data) + size);
  text.push_back(0);
  KK_FREE(data);
  CloudSave(result, text.data(), size, TextOrEmpty(args[1]));
}
BUILTIN(F_CloudStringSave) {
  if (!CloudArguments(argc, args)) return;
  const char* data = TextOrEmpty(args[0]);
  CloudSave(result, data, static_cast<int32_t>(std::strlen(data)), TextOrEmpty(args[1]));
}
BUILTIN(F_CloudSynchronise) {
  CloudSave(result, nullptr, 0, nullptr);
}

BUILTIN(F_AnalyticsEvent) {
  Arg_GetString(args, 0);
}
BUILTIN(F_AnalyticsEventExt) {
  Arg_GetString(args, 0);
  bool malformed = false;
  for (int i = 1; i + 1 < argc; i += 2)
    if (args[i].Kind() != VALUE_STRING || args[i + 1].Kind() == VALUE_STRING) malformed = true;
  if (malformed) Error_Report("malformed analytics parameter must be string, number pair");
}
BUILTIN(F_RealZero) {
  Real(result, 0);
}
BUILTIN(F_NoEffect) {}

BUILTIN(F_ReleaseMode) {
  SetReleaseMode(Arg_GetReal(args, 0) < 0.5);
}
BUILTIN(F_AppSurfaceDrawEnable) {
  Room_SetAppSurfaceAutoDraw(Arg_GetReal(args, 0) > 0.5);
}
BUILTIN(F_AppGetPosition) {
  float x1, y1, x2, y2;
  GR_GetApplicationSurfaceRect(&x1, &y1, &x2, &y2);
  const double values[4] = {x1, y1, x2, y2};
  CreateRealArrayOf(&result, values, 4);
}
BUILTIN(F_AppSurfaceEnable) {
  Room_SetAppSurfaceEnabled(Arg_GetReal(args, 0) > 0.5);
}
BUILTIN(F_AppSurfaceIsEnabled) {
  Real(result, Room_GetAppSurface().enabled ? 1 : 0);
}
BUILTIN(F_ExtensionStubString) {
  RValue_SetString(&result, "");
}

struct Entry {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

template <size_t N>
void Add(const Entry (&entries)[N]) {
  for (const Entry& e : entries) Code_Function_Add(e.name, e.function, e.argumentCount);
}

}  // namespace

void OS_RegisterCloudBuiltins() {
  const Entry kCloud[] = {{"cloud_file_save", F_CloudFileSave, 2},
                          {"cloud_string_save", F_CloudStringSave, 2},
                          {"cloud_synchronise", F_CloudSynchronise, 0}};
  Add(kCloud);
}

void OS_RegisterUrlBuiltins() {
  const Entry kUrls[] = {{"Kestrel_OpenURL", F_UrlOpenOne, 1},       {"Kestrel_OpenURL_ext", F_UrlOpenExt, 2},
                         {"Kestrel_OpenURL_full", F_UrlOpenFull, 3}, {"url_open", F_UrlOpenOne, 1},
                         {"url_open_ext", F_UrlOpenExt, 2},          {"url_open_full", F_UrlOpenFull, 3},
                         {"url_get_domain", F_UrlGetDomain, 1}};
  Add(kUrls);
}

void OS_RegisterPlatformQueryBuiltins() {
  const Entry kQueries[] = {{"shop_leave_rating", F_NoEffect, 4},
                            {"Kestrel_GetTimer", F_GetTimer, 0},
                            {"Kestrel_GetPlatform", Stub_Zero, 0},
                            {"Kestrel_GetDevice", F_KestrelGetDevice, 0},
                            {"Kestrel_GetCPUDetails", Stub_Zero, 0},
                            {"Kestrel_GetConfig", F_OsGetConfig, 0},
                            {"get_timer", F_GetTimer, 0},
                            {"os_get_config", F_OsGetConfig, 0},
                            {"os_get_info", F_OsGetInfo, 0},
                            {"os_get_language", F_OsGetLanguage, 0},
                            {"os_get_region", F_OsGetRegion, 0},
                            {"os_request_permission", Stub_Zero, 1},
                            {"os_check_permission", Stub_Zero, 1},
                            {"code_is_compiled", F_CodeIsCompiled, 0},
                            {"display_get_dpi_x", F_DisplayGetDpiX, 0},
                            {"display_get_dpi_y", F_DisplayGetDpiY, 0},
                            {"display_set_gui_size", F_DisplaySetGuiSize, 2},
                            {"display_get_gui_width", F_DisplayGetGuiWidth, 0},
                            {"display_get_gui_height", F_DisplayGetGuiHeight, 0},
                            {"display_set_gui_maximise", F_DisplaySetGuiMaximise, -1},
                            {"display_set_gui_maximize", F_DisplaySetGuiMaximise, -1},
                            {"achievement_login_status", Stub_Zero, 0}};
  Add(kQueries);
}

void OS_RegisterTiltBuiltins(bool kestrelNames) {
  if (kestrelNames) {
    const Entry kTilt[] = {{"Kestrel_GetTiltX", F_RealZero, 0},
                           {"Kestrel_GetTiltY", F_RealZero, 0},
                           {"Kestrel_GetTiltZ", F_RealZero, 0},
                           {"Kestrel_IsKeypadOpen", F_RealZero, 0}};
    Add(kTilt);
    return;
  }
  const Entry kTilt[] = {{"device_get_tilt_x", F_RealZero, 0}, {"device_get_tilt_y", F_RealZero, 0},
                         {"device_get_tilt_z", F_RealZero, 0}, {"device_is_keypad_open", F_RealZero, 0},
                         {"os_is_paused", F_OsIsPaused, 0},    {"window_has_focus", F_WindowHasFocus, 0}};
  Add(kTilt);
}

void OS_RegisterBase64Builtins() {
  const Entry kBase64[] = {{"base64_encode", F_Base64Encode, 1}, {"base64_decode", F_Base64Decode, 1}};
  Add(kBase64);
}

void OS_RegisterServiceBuiltins() {
  const Entry kServices[] = {{"os_is_network_connected", F_OsIsNetworkConnected, -1},
                             {"os_powersave_enable", F_NoEffect, 1},
                             {"os_lock_orientation", F_RealZero, 1},
                             {"os_set_orientation_lock", F_RealZero, 2},
                             {"analytics_event", F_AnalyticsEvent, 1},
                             {"analytics_event_ext", F_AnalyticsEventExt, -1}};
  Add(kServices);
}

void OS_RegisterRuntimeSwitchBuiltins() {
  const Entry kSwitches[] = {{"tql_release_mode", F_ReleaseMode, 1},
                             {"application_surface_draw_enable", F_AppSurfaceDrawEnable, 1},
                             {"application_get_position", F_AppGetPosition, 0},
                             {"application_surface_enable", F_AppSurfaceEnable, 1},
                             {"application_surface_is_enabled", F_AppSurfaceIsEnabled, 0},
                             {"extension_stubfunc_real", Stub_Zero, 0},
                             {"extension_stubfunc_string", F_ExtensionStubString, 0}};
  Add(kSwitches);
}

namespace {

bool SetReal(RValue* out, double value) {
  RValue_Free(out);
  RValue_ConstructFromReal(out, value);
  return true;
}
bool GetOsType(CInstance*, int32_t, RValue* out) {
  return SetReal(out, 0);
}
bool GetMinusOne(CInstance*, int32_t, RValue* out) {
  return SetReal(out, -1);
}
bool GetOsVersion(CInstance*, int32_t, RValue* out) {
  return SetReal(out, OS_GetVersion());
}
bool GetBrowserWidth(CInstance*, int32_t, RValue* out) {
  return SetReal(out, g_Display.window_width);
}
bool GetBrowserHeight(CInstance*, int32_t, RValue* out) {
  return SetReal(out, g_Display.window_height);
}

}  // namespace

void OSVariables_Register() {
  Variable_BuiltIn_Replace("os_type", GetOsType, nullptr);
  Variable_BuiltIn_Replace("os_device", GetMinusOne, nullptr);
  Variable_BuiltIn_Replace("os_version", GetOsVersion, nullptr);
  Variable_BuiltIn_Replace("os_browser", GetMinusOne, nullptr);
  Variable_BuiltIn_Replace("browser_width", GetBrowserWidth, nullptr);
  Variable_BuiltIn_Replace("browser_height", GetBrowserHeight, nullptr);
}

void OS_InstallVariables() {
  OSVariables_Register();
  Rollback_RegisterVariables();
  WallpaperConfig_RegisterVariables();
}

// Compiled in a batch with other files: the macros end here.
#undef BUILTIN

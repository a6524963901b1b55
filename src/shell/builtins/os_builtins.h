#pragma once
// The OS, display and browser builtins and the shared stub bodies that the
// registration tables bind to other platforms' builtins.
#include <cstdint>
#include <string>
#include <vector>

#include "core/events/async_queue.h"

class CInstance;
struct RValue;

// The user's language and country from LC_ALL, LC_MESSAGES and LANG, in a
// static 16-byte buffer each call overwrites.
const char* OS_GetLanguage();
const char* OS_GetRegion();
// The pair of a locale value such as "de_AT.UTF-8@euro" ("de", "AT"); false
// for values that name no language ("C", "POSIX", empty).
bool OS_ParseLocale(const char* value, std::string* language, std::string* region);
// The kernel release as major * 65536 + minor; -1 when unknown.
double OS_GetVersion();
double OS_VersionOfRelease(const char* release);
// True when an interface is up, is not the loopback and has an address.
bool OS_IsInternetConnected();
// The machine identifier (platform::MachineId) as a new memory-manager text;
// the caller frees it.
char* OS_GetMachineId();
float Display_GetDpiX();
float Display_GetDpiY();

// The URL with backslashes turned to slashes and runs of slashes made single,
// except the two right after a colon.
std::string OS_NormaliseUrl(const char* url);
// Starts the browser on a normalised URL: 0 started, 1 not. Tests replace the
// launcher (null restores xdg-open).
int OpenURL(const char* url);
void OS_SetUrlLauncher(bool (*launch)(const char* url));

// The stub bodies: real 0, real -1, and real 0 with a console message.
void Stub_Zero(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Stub_MinusOne(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Stub_Win8(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void Stub_UWP(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);

// A finished cloud request, as a cloud back end hands it to its handler:
// the received bytes are the description (its first descriptionLength
// bytes) followed by the answer; status below 0 is a failure.
struct CloudRequest : HTTP_REQ_CONTEXT {
  int32_t status = 0;
  std::vector<char> received;
  int32_t descriptionLength = 0;
};
// The completion handler of cloud requests: posts the result map
// {"id", "errorString", "resultString", "status", "description"} under
// asynchronous event 67.
int32_t CloudFuncAsync(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);
// The cloud back end: takes a request's data (null for a synchronisation)
// and its completion handler. No cloud service exists on this platform, so
// the installed hook does nothing; the builtins still hand their requests
// over and return their ids.
using CloudHook = void (*)(int32_t id, const char* data, int32_t size, const char* description,
                           int32_t (*handler)(HTTP_REQ_CONTEXT*, void*, int32_t*));
CloudHook& OS_CloudHook();

// The OS and display families in their places of the Kestrel table.
void OS_RegisterCloudBuiltins();
void OS_RegisterUrlBuiltins();
void OS_RegisterPlatformQueryBuiltins();
// The tilt and keypad builtins under their Kestrel_ names, or under their
// device_ names followed by os_is_paused and window_has_focus.
void OS_RegisterTiltBuiltins(bool kestrelNames);
void OS_RegisterBase64Builtins();
void OS_RegisterServiceBuiltins();
void OS_RegisterRuntimeSwitchBuiltins();

// The read-only os_ and browser_ variables at their places in the
// global-variable group; then the system's, rollback's and the wallpaper's
// variables all take theirs (start-up, once the registry is made).
void OSVariables_Register();
void OS_InstallVariables();

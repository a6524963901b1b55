// The Kestrel and Windows 8 tables (names, counts, order, stub bodies) and
// the OS, display and browser builtins behind them.
#include "shell/builtins/os_builtins.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/events/async_queue.h"
#include "ds/collections/ds_map.h"
#include "event_env.h"
#include "gfx/display/display.h"
#include "net/kk_socket.h"
#include "shell/builtins/kestrel_builtins.h"
#include "shell/window/pause_event.h"
#include "tests/support/console_capture.h"
#include "world/rooms/room_draw.h"
#include "world/variables/global_variables.h"

namespace {

// The desktop's opener as the runner finds it on PATH: a script of the
// test's own that writes each argument it is given on a line of its log.
class Opener {
 public:
  Opener() {
    char pattern[] = "/tmp/kk_opener_XXXXXX";
    folder_ = mkdtemp(pattern) ? pattern : "";
    log_ = folder_ + "/opened.log";
    const std::string script = folder_ + "/xdg-open";
    std::ofstream(script) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done >> '" << log_
                          << ".part'\nmv '" << log_ << ".part' '" << log_ << "'\n";
    chmod(script.c_str(), 0755);
    const char* path = std::getenv("PATH");
    savedPath_ = path ? path : "";
    Found(true);
  }
  ~Opener() {
    setenv("PATH", savedPath_.c_str(), 1);
    std::filesystem::remove_all(folder_);
  }
  // The opener on PATH, or no opener anywhere on it.
  void Found(bool found) {
    setenv("PATH", (found ? folder_ + ":" + savedPath_ : folder_ + "/none").c_str(), 1);
  }
  // The arguments of the opener's next run (it runs beside the runner), one
  // a line; empty when it did not run within the wait.
  std::vector<std::string> NextRun(int waitMilliseconds = 5000) {
    std::vector<std::string> args;
    for (int i = 0; i < waitMilliseconds / 10 && !std::filesystem::exists(log_); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(log_);
    for (std::string line; std::getline(in, line);) args.push_back(line);
    std::filesystem::remove(log_);
    return args;
  }

 private:
  std::string folder_, log_, savedPath_;
};

class OsBuiltinsTest : public EventTest {
 protected:
  static inline int32_t start_ = -1, end_ = -1;
  void SetUp() override {
    EventTest::SetUp();
    // Registered again where another fixture freed the table since.
    if (start_ < 0 || Code_Function_FindBuiltin("Kestrel_AddVirtualKey") != start_) {
      start_ = g_BuiltinCount;
      KestrelBuiltins_Register();
      Win8Builtins_Register();
      end_ = g_BuiltinCount;
    }
  }
  void TearDown() override {
    Room_SetGUISize({});
    g_Display = DisplayState{};
    EventTest::TearDown();
  }
  static std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int32_t i = start_; i < end_; ++i) names.push_back(g_BuiltinFunctions[i].name);
    return names;
  }
  static int32_t IndexOf(const std::string& name) {
    for (int32_t i = start_; i < end_; ++i)
      if (name == g_BuiltinFunctions[i].name) return i - start_;
    return -1;
  }
  static const BuiltinFunctionEntry& Entry(const std::string& name) {
    return g_BuiltinFunctions[start_ + IndexOf(name)];
  }
  std::string UrlError(std::initializer_list<RValue> args) {
    return ErrorOf([&] { Call("url_open", args); });
  }
};

TEST_F(OsBuiltinsTest, KestrelTableOrderCountsAndStubs) {
  const std::vector<std::string> names = Names();
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names.front(), "Kestrel_AddVirtualKey");
  EXPECT_EQ(names.back(), "uwp_device_touchscreen_available");
  // Family boundaries in their order.
  const char* const order[] = {"virtual_key_hide",
                               "push_local_notification",
                               "cloud_synchronise",
                               "Kestrel_OpenURL",
                               "url_get_domain",
                               "clickable_add",
                               "shop_leave_rating",
                               "achievement_login_status",
                               "Kestrel_MouseCheckButton",
                               "Kestrel_GetTiltX",
                               "Kestrel_IsKeypadOpen",
                               "device_mouse_check_button",
                               "device_get_tilt_x",
                               "os_is_paused",
                               "window_has_focus",
                               "base64_encode",
                               "md5_string_unicode",
                               "sha1_file",
                               "os_is_network_connected",
                               "analytics_event_ext",
                               "winphone_tile_title",
                               "tql_release_mode",
                               "extension_stubfunc_string",
                               "ps4_share_screenshot_enable",
                               "psn_show_error_dialog",
                               "vrn_start_movie_recording",
                               "vrn_rewarded_ad",
                               "vrn_record_input_playback",
                               "vrn_input_playback",
                               "ps4_gamepad_reset_color",
                               "psn_post_uds_event",
                               "video_open",
                               "video_get_volume",
                               "switch_get_operation_mode",
                               "switch_mask_profanity",
                               "@@NewTQLObject@@",
                               "@@CopyStatic@@",
                               "win8_livetile_tile_notification",
                               "win8_livetile_notification_end",
                               "uwp_livetile_tile_clear"};
  int32_t previous = -1;
  for (const char* name : order) {
    const int32_t index = IndexOf(name);
    EXPECT_GT(index, previous) << name;
    previous = index;
  }
  EXPECT_EQ(IndexOf("window_has_focus"), IndexOf("os_is_paused") + 1);
  EXPECT_EQ(IndexOf("md5_string_unicode"), IndexOf("base64_decode") + 1);
  // Each name once, but for the pad builtin that both PlayStation families list.
  std::map<std::string, int> seen;
  for (const std::string& n : names) ++seen[n];
  for (const auto& [name, count] : seen) EXPECT_EQ(count, name == "psn_account_id_for_pad" ? 2 : 1) << name;
  EXPECT_EQ(names.size(), 595u + 27u);  // with the runtime's internal builtins

  struct Count {
    const char* name;
    int32_t args;
  };
  for (Count c :
       {Count{"url_open", 1}, Count{"url_open_ext", 2}, Count{"url_open_full", 3},
        Count{"display_set_gui_maximise", -1}, Count{"analytics_event_ext", -1},
        Count{"os_set_orientation_lock", 2}, Count{"shop_leave_rating", 4}, Count{"window_has_focus", 0}})
    EXPECT_EQ(Entry(c.name).argumentCount, c.args) << c.name;
  EXPECT_EQ(Entry("url_open").function, Entry("Kestrel_OpenURL").function);
  EXPECT_EQ(Entry("get_timer").function, Entry("Kestrel_GetTimer").function);

  struct Stub {
    const char* name;
    double result;
    const char* message;
  };
  for (Stub s : {Stub{"achievement_post", 0, ""}, Stub{"xboxone_get_user_count", -1, ""},
                 Stub{"switch_mask_profanity", -1, ""}, Stub{"vrn_rewarded_ad", 0, ""},
                 Stub{"win8_search_enable", 0, "Windows8 functionality not supported\n"},
                 Stub{"uwp_appbar_enable", 0, "Windows UWP functionality not supported\n"},
                 Stub{"Kestrel_GetCPUDetails", 0, ""}, Stub{"Kestrel_GetDevice", -1, ""}}) {
    ConsoleCapture console(DebugConsole);
    const RValue r = Call(s.name, {RValue("ignored"), RValue(3.0)});
    EXPECT_EQ(r.Kind(), VALUE_REAL) << s.name;
    EXPECT_EQ(r.real, s.result) << s.name;
    EXPECT_EQ(console.Text(), s.message) << s.name;
  }
  EXPECT_STREQ(Call("extension_stubfunc_string", {}).Text(), "");
}

TEST_F(OsBuiltinsTest, UrlNormalisationAndOpening) {
  struct Case {
    const char* in;
    const char* out;
  };
  for (Case c : {Case{"http:///example.com//a///b", "http://example.com/a/b"},
                 Case{"https:\\\\host\\path\\\\x", "https://host/path/x"},
                 Case{"mailto:a@b.c", "mailto:a@b.c"}, Case{"a//b:c", "a/b:c"}})
    EXPECT_EQ(OS_NormaliseUrl(c.in), c.out) << c.in;

  Opener opener;
  EXPECT_EQ(Call("url_open", {RValue("http:///example.com//a")}).real, 0);
  EXPECT_EQ(opener.NextRun(), std::vector<std::string>{"http://example.com/a"})
      << "the URL reaches the opener as one argument";
  EXPECT_EQ(Call("Kestrel_OpenURL_full", {RValue("https://x.org/a b\"c"), RValue(1.0), RValue(2.0)}).real, 0);
  EXPECT_EQ(opener.NextRun(), std::vector<std::string>{"https://x.org/a b\"c"})
      << "quotes and spaces add no arguments";

  EXPECT_EQ(UrlError({}), "Illegal argument count");
  EXPECT_EQ(UrlError({RValue(3.0)}), "Illegal argument type");
  const std::string missing =
      "Protocol missing from URL. Should start with http, https, mailto etc or reference a saved or included "
      "file.";
  EXPECT_EQ(UrlError({RValue("no_such_file.txt")}), missing);
  EXPECT_EQ(UrlError({RValue("C:\\no_such\\file.txt")}), missing) << "a drive letter is not a scheme";
  for (const char* unsupported : {"FILE:/etc/passwd", "JavaScript:alert(1)"})
    EXPECT_EQ(UrlError({RValue(unsupported)}), "Requested URI protocol is not supported.") << unsupported;
  // Nothing that the opener would read as one of its options reaches it.
  for (const char* option : {"--manual:x", "-x:y"}) UrlError({RValue(option)});
  // Without an opener the builtin says it could not open the URL.
  opener.Found(false);
  EXPECT_EQ(Call("Kestrel_OpenURL_full", {RValue("https://x.org/"), RValue(1.0), RValue(2.0)}).real, 1);
  EXPECT_TRUE(opener.NextRun(1000).empty()) << "no option-like URL started the opener";
}

TEST_F(OsBuiltinsTest, GuiSizeRules) {
  g_Display.window_width = 1280, g_Display.window_height = 1001;
  GUISizeSettings s;
  s.guiHeight = 540, s.guiWidth = 960, s.scaleY = 0;
  Room_SetGUISize(s);
  EXPECT_EQ(Call("display_get_gui_height", {}).real, 540) << "a scale of 0 counts as 1";
  s = {};
  s.maximise = true, s.scaleY = 2;
  Room_SetGUISize(s);
  EXPECT_EQ(Call("display_get_gui_height", {}).real, 500);

  EXPECT_EQ(Call("display_set_gui_size", {RValue(320.0), RValue(200.0)}).real, 0);
  EXPECT_EQ(Call("display_get_gui_width", {}).real, 320);
  EXPECT_FALSE(Room_GetGUISize().maximise);

  Call("display_set_gui_maximise", {RValue(-1.0), RValue(-1.0)});
  s = Room_GetGUISize();
  EXPECT_TRUE(s.maximise);
  EXPECT_EQ(s.guiWidth, -1);
  EXPECT_EQ(s.scaleX, 1);
  EXPECT_EQ(s.scaleY, 1);
  EXPECT_EQ(s.offsetX, 2147483648.0f);
  Call("display_set_gui_maximise", {RValue(2.0)});
  s = Room_GetGUISize();
  EXPECT_EQ(s.scaleX, 2);
  EXPECT_EQ(s.scaleY, 1);
  Call("display_set_gui_maximise", {RValue(2.0), RValue(3.0), RValue(10.0), RValue(20.0)});
  s = Room_GetGUISize();
  EXPECT_EQ(s.scaleY, 3);
  EXPECT_EQ(s.offsetX, 10);
  EXPECT_EQ(s.offsetY, 20);
  EXPECT_EQ(Call("display_get_gui_width", {}).real, 640) << "the window width over the x scale";
}

TEST_F(OsBuiltinsTest, SystemQueries) {
  struct Locale {
    const char* value;
    bool ok;
    const char *language, *region;
  };
  for (Locale l : {Locale{"de_AT.UTF-8@euro", true, "de", "AT"}, Locale{"fr", true, "fr", ""},
                   Locale{"C", false, "", ""}, Locale{"POSIX", false, "", ""},
                   Locale{"C.UTF-8", false, "", ""}, Locale{"", false, "", ""}}) {
    std::string language, region;
    EXPECT_EQ(OS_ParseLocale(l.value, &language, &region), l.ok) << l.value;
    if (!l.ok) continue;
    EXPECT_EQ(language, l.language) << l.value;
    EXPECT_EQ(region, l.region) << l.value;
  }
  EXPECT_LE(std::string(OS_GetLanguage()).size(), 15u);
  EXPECT_EQ(OS_VersionOfRelease("6.1.0-18-amd64"), 6 * 65536.0 + 1);
  EXPECT_EQ(OS_VersionOfRelease("5"), 5 * 65536.0);
  EXPECT_EQ(OS_VersionOfRelease("x"), -1);
  EXPECT_GT(OS_GetVersion(), 65536.0);

  EXPECT_EQ(ErrorOf([&] { Call("os_is_network_connected", {RValue(4.0)}); }),
            "os_is_network_connected called with unsupported attempt_connection parameter (4)\n");
  EXPECT_EQ(Call("os_is_network_connected", {}).Kind(), VALUE_BOOL);
  EXPECT_EQ(Call("os_is_network_connected", {}).real, Call("os_is_network_connected", {RValue(3.0)}).real);
  EXPECT_EQ(Call("os_is_network_connected", {RValue(0.0)}).real, Network_GetConnectionState() == 2 ? 1 : 0);

  // The pause event shows for exactly the frame after a deactivation.
  Pause_Reset();
  EXPECT_EQ(Call("os_is_paused", {}).real, 0);
  Pause_Request();
  Pause_Update();
  EXPECT_EQ(Call("os_is_paused", {}).real, 1);
  Pause_Update();
  EXPECT_EQ(Call("os_is_paused", {}).real, 0);

  EXPECT_STREQ(Call("base64_encode", {RValue("a")}).Text(), "YQ==");
  EXPECT_STREQ(Call("base64_encode", {RValue("hello!")}).Text(), "aGVsbG8h");
  EXPECT_STREQ(Call("base64_decode", {RValue("aGkAdGhlcmU=")}).Text(), "hi") << "up to the first zero byte";
  EXPECT_STREQ(Call("base64_decode", {RValue("")}).Text(), "");

  EXPECT_EQ(Call("display_get_dpi_x", {}).real, 96) << "no display under the test";
  EXPECT_EQ(Call("code_is_compiled", {}).real, 1);
  EXPECT_STREQ(Call("url_get_domain", {RValue(1.0)}).Text(), "localhost");
  EXPECT_EQ(ErrorOf([&] {
              Call("analytics_event_ext", {RValue("e"), RValue("k"), RValue("v")});
            }),
            "malformed analytics parameter must be string, number pair");
  EXPECT_EQ(ErrorOf([&] {
              Call("analytics_event_ext", {RValue("e"), RValue("k"), RValue(1.0), RValue("x")});
            }),
            "");
  EXPECT_EQ(ErrorOf([&] { Call("cloud_string_save", {RValue(1.0), RValue(2.0)}); }), "Illegal argument type");
  EXPECT_EQ(ErrorOf([&] { Call("cloud_file_save", {RValue("a")}); }), "Illegal argument count");
  {
    ConsoleCapture console(DebugConsole);
    EXPECT_EQ(Call("cloud_file_save", {RValue("missing.sav"), RValue("d")}).real, 0);
    EXPECT_NE(console.Text().find("ERROR!!! :: Failed to open file: missing.sav\n"), std::string::npos);
  }
}

// The cloud requests reach the back end's hook with their id and handler;
// the handler splits what came back into description and answer.
TEST_F(OsBuiltinsTest, CloudRequestsAndTheirCompletion) {
  struct Handed {
    int32_t id;
    std::string data, description;
    bool hasData;
    int32_t (*handler)(HTTP_REQ_CONTEXT*, void*, int32_t*);
  };
  static std::vector<Handed> handed;
  handed.clear();
  const CloudHook saved = OS_CloudHook();
  OS_CloudHook() = [](int32_t id, const char* data, int32_t size, const char* description,
                      int32_t (*handler)(HTTP_REQ_CONTEXT*, void*, int32_t*)) {
    handed.push_back(
        {id, data ? std::string(data, size) : "", description ? description : "", data != nullptr, handler});
  };
  const double id = Call("cloud_string_save", {RValue("state"), RValue("slot 1")}).real;
  EXPECT_EQ(id, *Async_RequestIdCounter()) << "the counter is not advanced";
  Call("cloud_synchronise", {});
  OS_CloudHook() = saved;
  ASSERT_EQ(handed.size(), 2u);
  EXPECT_EQ(handed[0].id, id);
  EXPECT_EQ(handed[0].data, "state");
  EXPECT_EQ(handed[0].description, "slot 1");
  EXPECT_EQ(handed[0].handler, &CloudFuncAsync);
  EXPECT_FALSE(handed[1].hasData);

  auto text = [](int32_t map, const char* key) -> std::string {
    RValue k(key);
    const DsMapEntry* e = DsMap_Get(map)->Find(&k);
    if (!e) return "<none>";
    return e->value.Kind() == VALUE_STRING ? e->value.Text() : std::to_string(e->value.real);
  };
  struct Case {
    int32_t status;
    const char* error;
    const char* result;
    const char* description;
  };
  for (Case c : {Case{0, "0.000000", "answer", "slot 1"}, Case{-2, "answer", "0.000000", "0.000000"},
                 Case{1, "0.000000", "0.000000", "slot 1"}}) {
    CloudRequest request;
    request.id = 7;
    request.status = c.status;
    const std::string bytes = "slot 1answer";
    request.received.assign(bytes.begin(), bytes.end());
    request.descriptionLength = 6;
    request.contentLength = request.sizeDownloaded = 12;
    ConsoleCapture console(DebugConsole);
    int32_t map = -1;
    EXPECT_EQ(CloudFuncAsync(&request, nullptr, &map), 67);
    EXPECT_NE(console.Text().find(
                  "CloudFuncAsync. nDownloadBufferSize: 12. nDownloadOffset: 12. Buffer: slot 1answer.\n"),
              std::string::npos);
    EXPECT_EQ(text(map, "id"), "7.000000");
    EXPECT_EQ(text(map, "status"), std::to_string(static_cast<double>(c.status)));
    EXPECT_EQ(text(map, "errorString"), c.error) << c.status;
    EXPECT_EQ(text(map, "resultString"), c.result) << c.status;
    EXPECT_EQ(text(map, "description"), c.description) << c.status;
    DsMap_Destroy(map);
  }
}

TEST_F(OsBuiltinsTest, InfoMapHoldsTheAdapterAndMachineEntries) {
  const int32_t map = static_cast<int32_t>(Call("os_get_info", {}).real);
  ASSERT_NE(DsMap_Get(map), nullptr);
  auto find = [&](const char* key) {
    RValue k(key);
    return DsMap_Get(map)->Find(&k);
  };
  for (const char* key :
       {"video_adapter_description", "video_adapter_vendorid", "video_adapter_sharedsystemmemory",
        "video_d3d11_device", "video_d3d11_swapchain", "udid", "is64bit"})
    EXPECT_NE(find(key), nullptr) << key;
  EXPECT_EQ(find("video_d3d11_context")->value.Kind(), VALUE_PTR);
  EXPECT_EQ(find("is64bit")->value.real, 1);
  EXPECT_EQ(find("video_adapter_description")->value.Kind(), VALUE_STRING);
  DsMap_Destroy(map);
}

TEST_F(OsBuiltinsTest, OsVariables) {
  Variable_BuiltIn_Init();
  OS_InstallVariables();
  g_Display.window_width = 800, g_Display.window_height = 600;
  struct Var {
    const char* name;
    double value;
  };
  for (Var v : {Var{"os_type", 0}, Var{"os_device", -1}, Var{"os_version", OS_GetVersion()},
                Var{"os_browser", -1}, Var{"browser_width", 800}, Var{"browser_height", 600}}) {
    const int32_t index = Variable_BuiltIn_Find(v.name);
    ASSERT_GE(index, 0) << v.name;
    RValue out;
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, index, 0, &out));
    EXPECT_EQ(out.real, v.value) << v.name;
    EXPECT_FALSE(Variable_BuiltIn_Entry(index)->canSet) << v.name;
  }
  Variable_BuiltIn_Init();
}

}  // namespace

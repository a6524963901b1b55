// The wallpaper's monitor area and the framing of the host link's messages.
#include "shell/window/wallpaper_link.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <json-c/json.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/variable_names.h"
#include "core/objects/array.h"
#include "core/objects/member_map.h"
#include "core/objects/object_base.h"
#include "ds/formats/json.h"
#include "event_env.h"
#include "shell/loop/command_line.h"
#include "shell/window/wallpaper_config.h"
#include "tests/support/console_capture.h"

namespace {

TEST(WallpaperArea, MonitorModes) {
  // Two side-by-side 1920 x 1080 monitors, the primary one second in the list.
  const MonitorRect monitors[] = {{-1920, 0, 1920, 1080}, {0, 0, 1920, 1080}};
  struct Case {
    int mode, index;
    MonitorRect want;
  };
  for (Case c : {Case{2, 0, {-1920, 0, 3840, 1080}}, Case{0, 0, {0, 0, 1920, 1080}},
                 Case{1, 0, {-1920, 0, 1920, 1080}}, Case{1, 7, {0, 0, 1920, 1080}},
                 Case{1, -1, {0, 0, 1920, 1080}}}) {
    MonitorRect r{};
    ASSERT_TRUE(Wallpaper_MonitorArea(c.mode, c.index, monitors, 2, 1, &r));
    EXPECT_EQ(r.x, c.want.x) << c.mode << "/" << c.index;
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w) << c.mode << "/" << c.index;
    EXPECT_EQ(r.h, c.want.h);
  }
  MonitorRect r{};
  EXPECT_FALSE(Wallpaper_MonitorArea(0, 0, monitors, 0, 0, &r));
}

TEST(WallpaperLink, PingAndFraming) {
  const std::vector<uint8_t> ping = Wallpaper_EncodeMessage(kWallpaperPing);
  ASSERT_EQ(ping.size(), 20u);
  EXPECT_EQ(ping[0], 16);
  EXPECT_EQ(ping[1] | ping[2] | ping[3], 0);
  EXPECT_EQ(std::string(ping.begin() + 4, ping.end()), "{\"type\": \"ping\"}");

  // Two messages, the second split across three reads.
  std::vector<uint8_t> stream = Wallpaper_EncodeMessage("{\"type\": \"connected\"}");
  const std::vector<uint8_t> second = Wallpaper_EncodeMessage("{\"type\": \"config_reset\"}");
  stream.insert(stream.end(), second.begin(), second.end());
  std::vector<std::string> got;
  auto handle = [&](const std::string& m) { got.push_back(m); };
  WallpaperFramer framer;
  const size_t cut1 = 26, cut2 = 28;  // both inside the second message's length
  ASSERT_TRUE(framer.Feed(stream.data(), 10, handle));
  EXPECT_TRUE(got.empty());
  ASSERT_TRUE(framer.Feed(stream.data() + 10, cut1 - 10, handle));
  ASSERT_TRUE(framer.Feed(stream.data() + cut1, cut2 - cut1, handle));
  ASSERT_TRUE(framer.Feed(stream.data() + cut2, stream.size() - cut2, handle));
  EXPECT_EQ(got, (std::vector<std::string>{"{\"type\": \"connected\"}", "{\"type\": \"config_reset\"}"}));
  EXPECT_EQ(framer.Pending(), 0u);
}

TEST(WallpaperLink, OverlongLengthDropsTheStream) {
  WallpaperFramer framer;
  std::vector<std::string> got;
  auto handle = [&](const std::string& m) { got.push_back(m); };
  // A length of exactly the buffer size is still a message.
  const std::vector<uint8_t> full = Wallpaper_EncodeMessage(std::string(kWallpaperMessageMax, 'x'));
  ASSERT_TRUE(framer.Feed(full.data(), full.size(), handle));
  ASSERT_EQ(got.size(), 1u);
  ConsoleCapture console(DebugConsole);
  const uint8_t overlong[] = {0x01, 0x00, 0x01, 0x00, 'x', 'y'};  // 65,537
  EXPECT_FALSE(framer.Feed(overlong, sizeof overlong, handle));
  EXPECT_EQ(framer.Pending(), 0u);
  EXPECT_NE(console.Text().find("dropping the connection"), std::string::npos);
  const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_FALSE(framer.Feed(huge, sizeof huge, handle));
  EXPECT_EQ(got.size(), 1u);
}

}  // namespace

namespace {

// A one-connection server on an ephemeral loopback port.
class LocalServer {
 public:
  LocalServer() {
    listen_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    listen(listen_, 1);
    socklen_t length = sizeof a;
    getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &length);
    port = ntohs(a.sin_port);
  }
  ~LocalServer() {
    if (peer_ >= 0) close(peer_);
    close(listen_);
  }
  bool Accept() {
    pollfd p{listen_, POLLIN, 0};
    if (poll(&p, 1, 2000) <= 0) return false;
    peer_ = accept(listen_, nullptr, nullptr);
    return peer_ >= 0;
  }
  std::vector<uint8_t> Receive(size_t size) {
    std::vector<uint8_t> out(size);
    size_t done = 0;
    while (done < size) {
      pollfd p{peer_, POLLIN, 0};
      if (poll(&p, 1, 2000) <= 0) break;
      const ssize_t n = recv(peer_, out.data() + done, size - done, 0);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out.resize(done);
    return out;
  }
  void Send(const std::vector<uint8_t>& bytes) { send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
  int port = 0;

 private:
  int listen_ = -1, peer_ = -1;
};

std::vector<std::string> g_received;

// Polls the link until it holds a message count or a second has passed.
void PollUntil(WallpaperLink& link, int64_t now, size_t messages) {
  for (int i = 0; i < 200 && g_received.size() < messages; ++i) {
    link.Process(now);
    usleep(5000);
  }
}

TEST(WallpaperLink, TalksToALocalHost) {
  LocalServer server;
  WallpaperLink link(server.port);
  link.onMessage = [](const std::string& m) { g_received.push_back(m); };
  g_received.clear();
  int64_t now = kWallpaperInterval;
  link.Process(now);
  ASSERT_TRUE(server.Accept());
  std::vector<uint8_t> ping = server.Receive(20);
  if (ping.empty()) {  // the connection was still being made: the next tick pings
    now += kWallpaperInterval;
    link.Process(now);
    ping = server.Receive(20);
  }
  EXPECT_EQ(ping, Wallpaper_EncodeMessage(kWallpaperPing));

  std::vector<uint8_t> stream = Wallpaper_EncodeMessage("{\"type\": \"connected\"}");
  const std::vector<uint8_t> reset = Wallpaper_EncodeMessage("{\"type\": \"config_reset\"}");
  server.Send(stream);
  server.Send(std::vector<uint8_t>(reset.begin(), reset.begin() + 7));
  PollUntil(link, now, 1);
  server.Send(std::vector<uint8_t>(reset.begin() + 7, reset.end()));
  PollUntil(link, now, 2);
  EXPECT_EQ(g_received,
            (std::vector<std::string>{"{\"type\": \"connected\"}", "{\"type\": \"config_reset\"}"}));
  EXPECT_GT(link.Send("{\"type\": \"config\"}"), 0);
  EXPECT_EQ(server.Receive(4 + 18), Wallpaper_EncodeMessage("{\"type\": \"config\"}"));

  // A length over the buffer drops the connection.
  server.Send({0x01, 0x00, 0x01, 0x00});
  for (int i = 0; i < 200 && link.Connected(); ++i) {
    link.Process(now);
    usleep(5000);
  }
  EXPECT_FALSE(link.Connected());
  EXPECT_EQ(g_received.size(), 2u);
}

TEST(WallpaperLink, WithoutAHostNothingIsSent) {
  WallpaperLink link(1);  // nothing listens on port 1
  link.Process(kWallpaperInterval);
  for (int i = 0; i < 20; ++i) link.Process(kWallpaperInterval);
  EXPECT_EQ(link.Send("{}"), -1);
  EXPECT_FALSE(link.Connected());
}

// The configuration: what the host sees of it, and what its messages do.
class WallpaperConfigTest : public EventTest {
 protected:
  void SetUp() override {
    EventTest::SetUp();
    if (Code_Function_FindBuiltin("wallpaper_set_config") < 0) WallpaperConfig_RegisterBuiltins();
    WallpaperConfig_Clear();
  }
  void TearDown() override {
    Runner_Options().wallpaper = false;
    WallpaperNetwork_Stop();  // as shutdown does
    WallpaperConfig_Clear();
    EventTest::TearDown();
  }
  static RValue Parse(const char* json) {
    RValue v;
    EXPECT_TRUE(RValue_FromJSONText(&v, json)) << json;
    return v;
  }
  static void SetConfig(const char* json) { CallBuiltin("wallpaper_set_config", {Parse(json)}); }
};

constexpr char kDefinition[] =
    R"([{"name": "speed", "value": 2}, {"name": "title", "value": "hi"},)"
    R"( {"type": "section", "name": "colors", "children": [{"name": "red", "value": 0.5}]}, {"other": 1}])";
constexpr char kInitial[] = R"({"type":"config","value":{"speed":2.0,"title":"hi","colors":{"red":0.5}}})";

// Whether two JSON texts hold the same members (structs list theirs in their
// own order); numbers must agree in kind too, 2 and 2.0 differ.
bool SameJson(const std::string& a, const std::string& b) {
  json_object* x = json_tokener_parse(a.c_str());
  json_object* y = json_tokener_parse(b.c_str());
  const bool same = x && y && json_object_equal(x, y);
  json_object_put(x);
  json_object_put(y);
  return same;
}

// The next message the server receives that is not a ping; "" when none
// arrives.
std::string NextMessage(LocalServer& server) {
  for (;;) {
    const std::vector<uint8_t> head = server.Receive(4);
    if (head.size() < 4) return "";
    const uint32_t n = head[0] | head[1] << 8 | head[2] << 16 | static_cast<uint32_t>(head[3]) << 24;
    const std::vector<uint8_t> body = server.Receive(n);
    std::string text(body.begin(), body.end());
    if (text != kWallpaperPing) return text;
  }
}

TEST_F(WallpaperConfigTest, HostSeesDefinitionAndConfigurationAndDrivesIt) {
  LocalServer server;
  Runner_Options().wallpaper = true;
  WallpaperNetwork_Start(server.port);
  WallpaperLink* link = WallpaperNetwork_Get();
  int64_t now = kWallpaperInterval;
  link->Process(now);
  ASSERT_TRUE(server.Accept());
  for (int i = 0; i < 5 && link->Send(kWallpaperPing) <= 0; ++i) usleep(5000);

  SetConfig(kDefinition);
  // The array as the game's structs hold it.
  const std::string definition = NextMessage(server);
  EXPECT_TRUE(SameJson(definition,
                       R"({"type": "config_definition", "value": [{"name": "speed", "value": 2.0},)"
                       R"( {"name": "title", "value": "hi"}, {"type": "section", "name": "colors",)"
                       R"( "children": [{"name": "red", "value": 0.5}]}, {"other": 1.0}]})"))
      << definition;
  const std::string initial = NextMessage(server);
  EXPECT_TRUE(SameJson(initial, kInitial)) << initial;

  // Updates change the values; a section the configuration lacks stops the
  // rest of the update; a reset restores the initial values and answers.
  auto deliver = [&](const char* text) {
    server.Send(Wallpaper_EncodeMessage(text));
    for (int i = 0; i < 100; ++i) {
      link->Process(now);
      usleep(2000);
    }
  };
  // Members after the missing section depend on the struct's order: only
  // those before it are sure to be applied.
  deliver(R"({"type": "config_update", "value": {"speed": 5, "colors": {"red": 1}}})");
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(),
                       R"({"type":"config","value":{"speed":5.0,"title":"hi","colors":{"red":1.0}}})"))
      << WallpaperConfig_Text();
  deliver(R"({"type": "config_reset"})");
  EXPECT_TRUE(SameJson(NextMessage(server), kInitial));
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), kInitial)) << WallpaperConfig_Text();
  deliver(R"({"type": "connected", "value": {"speed": 9}})");
  EXPECT_NE(NextMessage(server).find("config_definition"), std::string::npos);
  EXPECT_NE(NextMessage(server).find(R"("speed":9)"), std::string::npos);

  // In window mode the configuration works but the host hears nothing.
  Runner_Options().wallpaper = false;
  SetConfig(R"([{"name": "a", "value": 1}])");
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), R"({"type":"config","value":{"a":1.0}})"));
  EXPECT_EQ(NextMessage(server), "");
}

TEST_F(WallpaperConfigTest, AMissingSectionLeavesTheRestOfTheUpdate) {
  SetConfig(R"([{"name": "a", "value": 1}, {"name": "b", "value": 1}, {"name": "c", "value": 1}])");
  // The update's own member order decides what "the rest" is.
  RValue update = Parse(R"({"a": 2, "nope": {"x": 1}, "b": 2, "c": 2})");
  std::vector<std::string> order;
  MemberMap_ForEach(update.obj->variables,
                    [&](int32_t id, RValue*) { order.push_back(Code_Variable_GetName(id)); });
  WallpaperConfig_HandleMessage(
      nullptr, R"({"type": "config_update", "value": {"a": 2, "nope": {"x": 1}, "b": 2, "c": 2}})");
  RValue values;
  ASSERT_TRUE(WallpaperConfig_Get(&values));
  bool stopped = false;
  for (const std::string& name : order) {
    if (name == "nope") {
      stopped = true;
      const RValue* nope = KKObjectBase_FindVarRefByName(values.obj, "nope");
      EXPECT_TRUE(!nope || nope->Kind() == VALUE_UNSET);
      continue;
    }
    EXPECT_EQ(KKObjectBase_FindVarRefByName(values.obj, name.c_str())->real, stopped ? 1 : 2) << name;
  }
}

TEST_F(WallpaperConfigTest, BadDefinitionsAndMessagesRaiseTheirErrors) {
  struct Case {
    const char* definition;
    const char* error;
  };
  for (Case c :
       {Case{"5", "Error in LiveWallpaper config definition. Expected array."},
        Case{"[1]", "Error in LiveWallpaper config definition. Array members should be objects."},
        Case{R"([{"type": "section", "name": "s", "children": 3}])",
             "Error in LiveWallpaper config definition. Expected array in children property in section."},
        Case{R"([{"name": "p", "value": [1]}])",
             "Error in LiveWallpaper config definition. Unsupported value of property 'p' of kind '2'."}}) {
    const RValue definition = Parse(c.definition);
    EXPECT_EQ(ErrorOf([&] { CallBuiltin("wallpaper_set_config", {definition}); }), c.error) << c.definition;
  }
  EXPECT_EQ(WallpaperConfig_Text(), "");  // a failed definition leaves none
  // A section that holds its own definition array.
  const RValue cycle = Parse(R"([{"type": "section", "name": "s", "children": []}])");
  KKObjectBase_AddValue(cycle.array->items[0].obj, "children", &cycle, 0);
  EXPECT_EQ(ErrorOf([&] { CallBuiltin("wallpaper_set_config", {cycle}); }),
            "Error in LiveWallpaper config definition. Sections nest too deeply.");
  const RValue none;  // the cycle broken, so the definition can be freed
  KKObjectBase_AddValue(cycle.array->items[0].obj, "children", &none, 0);

  SetConfig(kDefinition);
  struct Message {
    const char* text;
    const char* error;
  };
  for (Message m :
       {Message{"{oops", "JSON parse error of packet."}, Message{"[1]", "Unsupported structure of packet."},
        Message{R"({"type": "config_update", "value": 3})",
                "Error in LiveWallpaper config update. Expected object as argument."},
        Message{R"({"type": "config_update", "value": {"speed": [1]}})",
                "Error in LiveWallpaper config update. Unsupported value of property 'speed' of kind '2'."},
        Message{R"({"value": 3})", ""}, Message{R"({"type": "unknown"})", ""}}) {
    EXPECT_EQ(ErrorOf([&] { WallpaperConfig_HandleMessage(nullptr, m.text); }), m.error) << m.text;
  }
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), kInitial)) << WallpaperConfig_Text();
}

TEST_F(WallpaperConfigTest, VariableAndChangeEvent) {
  RValue value;
  EXPECT_FALSE(WallpaperConfig_Get(&value));  // no configuration yet

  datafile::ObjectDef o = ::Obj("obj");
  AddEvent(o, EV_OTHER, 79, 0);
  Load({o});
  CInstance* self = room_->Add(0);
  // A bool default becomes the real 1; an int32 default stays an int32.
  RValue definition = Parse(R"([{"name": "on", "value": 0}, {"name": "count", "value": 0}])");
  RValue_AssignBool(KKObjectBase_FindVarRefByName(definition.array->items[0].obj, "value"), true);
  RValue* count = KKObjectBase_FindVarRefByName(definition.array->items[1].obj, "value");
  count->i32 = 3;
  count->kind = VALUE_INT32;
  CallBuiltin("wallpaper_set_config", {definition});
  EXPECT_EQ(IdsOf(EV_OTHER, 79), std::vector<int32_t>{self->id});
  ASSERT_TRUE(WallpaperConfig_Get(&value));
  ASSERT_TRUE(RValue_IsObjectOfKind(&value, OBJECT_KIND_STRUCT));
  const RValue* on = KKObjectBase_FindVarRefByName(value.obj, "on");
  ASSERT_NE(on, nullptr);
  EXPECT_EQ(on->Kind(), VALUE_REAL);
  EXPECT_EQ(on->real, 1);
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), R"({"type":"config","value":{"on":1.0,"count":3}})"))
      << WallpaperConfig_Text();

  // Every read is the one live struct: what the game writes into it is what
  // the host is sent, and the host's update lands in the struct the game holds.
  RValue again;
  ASSERT_TRUE(WallpaperConfig_Get(&again));
  EXPECT_EQ(again.obj, value.obj);
  const RValue seven(7.0);
  KKObjectBase_AddValue(value.obj, "count", &seven, RVALUE_FLAG_ALL_ATTRIBUTES);
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), R"({"type":"config","value":{"on":1.0,"count":7.0}})"));

  Log().clear();
  WallpaperConfig_HandleMessage(nullptr, R"({"type": "config_update", "value": {"on": false}})");
  EXPECT_EQ(IdsOf(EV_OTHER, 79), std::vector<int32_t>{self->id});
  EXPECT_EQ(KKObjectBase_FindVarRefByName(value.obj, "on")->real, 0);
  EXPECT_TRUE(SameJson(WallpaperConfig_Text(), R"({"type":"config","value":{"on":0.0,"count":7.0}})"));
}

}  // namespace

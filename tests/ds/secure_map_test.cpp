// Secure maps: the saved layout, round trips through a file and a buffer,
// another machine's files, and damaged files and buffers.
#include "ds/formats/secure_map.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/buffers/value_buffer.h"
#include "core/memory/memory_manager.h"
#include "ds/formats/machine_tag.h"
#include "ds_env.h"
#include "io/buffers/buffer_table.h"
#include "io/digests/base64.h"
#include "platform/machine_id.h"

namespace {

std::string TagFor(const char* id) {
  char* tag = DsSecure_BuildMachineTagFor(id);
  std::string text = tag;
  KK_FREE(tag);
  return text;
}

// This machine's tag, and another machine's.
std::string OurTag() {
  return TagFor(platform::MachineId().c_str());
}
std::string OtherTag() {
  return TagFor((platform::MachineId() + "-elsewhere").c_str());
}

std::string Base64Of(const std::string& bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  Base64_Encode(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()),
                out.data(), static_cast<int32_t>(out.size()));
  out.pop_back();
  return out;
}

class SecureMaps : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    DsTest_RegisterBuiltins();
  }
  void TearDown() override {
    for (int32_t b : buffers_) Buffer_Delete(b);
    DsTest::TearDown();
  }

  std::string Saved(const char* name) const { return files_.Read(name); }
  void Put(const char* name, const std::string& bytes) const { files_.Write(name, bytes); }
  int32_t NewBuffer(const std::string& bytes = "") {
    int32_t b = Buffer_Create(bytes.empty() ? 1 : static_cast<int32_t>(bytes.size()),
                              bytes.empty() ? buffer_grow : buffer_fixed, 1);
    buffers_.push_back(b);
    if (!bytes.empty())
      Buffer_WriteBytes(b, reinterpret_cast<const uint8_t*>(bytes.data()),
                        static_cast<int32_t>(bytes.size()));
    Buffer_Get(b)->Seek(0, 0);
    return b;
  }
  // A load's result: -1 as a real, else the handle's index.
  static int32_t Index(const RValue& r) {
    if (r.Kind() == VALUE_REAL) {
      EXPECT_EQ(r.real, -1);
      return -2;
    }
    EXPECT_EQ(r.Kind(), VALUE_REF);
    EXPECT_EQ(static_cast<uint32_t>(r.i64 >> 32), 0x02000002u);
    return static_cast<int32_t>(r.i64 & 0xFFFFFFFF);
  }
  static RValue NewMap() {
    RValue map = CallBuiltin("ds_map_create");
    CallBuiltin("ds_map_add", {map, Str("score"), Real(12)});
    RValue list = CallBuiltin("ds_list_create");
    CallBuiltin("ds_list_add", {list, Str("x")});
    CallBuiltin("ds_map_add_list", {map, Str("items"), list});
    return map;
  }
  static void ExpectTheMap(const RValue& loaded) {
    EXPECT_EQ(CallBuiltin("ds_map_find_value", {loaded, Str("score")}).real, 12);
    EXPECT_EQ(CallBuiltin("ds_map_is_list", {loaded, Str("items")}).real, 1);
    RValue list = CallBuiltin("ds_map_find_value", {loaded, Str("items")});
    EXPECT_STREQ(CallBuiltin("ds_list_find_value", {list, Real(0)}).Text(), "x");
  }

  TempSaveArea files_;
  std::vector<int32_t> buffers_;
};

TEST_F(SecureMaps, FileLayoutAndRoundTrip) {
  RValue map = NewMap();
  EXPECT_EQ(CallBuiltin("ds_map_secure_save", {map, Str("s.dat")}).real, 0);
  char* json = nullptr;
  DsMap_ToJSONText(static_cast<int32_t>(map.i64 & 0xFFFFFFFF), &json);
  ASSERT_NE(json, nullptr);
  size_t n = std::strlen(json);
  std::string file = Saved("s.dat");
  EXPECT_EQ(file.size(), 80 + 4 * ((n + 1 + 2) / 3));
  EXPECT_EQ(file.substr(0, 80), OurTag());
  EXPECT_EQ(file.substr(80), Base64Of(std::string(json, n + 1)));
  KK_FREE(json);

  RValue loaded = CallBuiltin("ds_map_secure_load", {Str("s.dat")});
  EXPECT_GE(Index(loaded), 0);
  ExpectTheMap(loaded);

  // The empty map stores "{ }" and its NUL.
  RValue empty = CallBuiltin("ds_map_create");
  CallBuiltin("ds_map_secure_save", {empty, Str("e.dat")});
  EXPECT_EQ(Saved("e.dat"), OurTag() + "eyB9AA==");

  // The same file saved on another machine.
  Put("s.dat", OtherTag() + file.substr(80));
  EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load", {Str("s.dat")})), -2);
  EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load", {Str("missing.dat")})), -2);
  EXPECT_NE(ErrorOf([] { CallBuiltin("ds_map_secure_save", {Real(99), Str("x.dat")}); }), "");
}

TEST_F(SecureMaps, BufferRoundTrip) {
  RValue map = NewMap();
  int32_t b = NewBuffer();
  Buffer_Get(b)->Seek(0, 0);
  EXPECT_EQ(CallBuiltin("ds_map_secure_save_buffer", {map, Real(b)}).real, 0);
  Buffer_Get(b)->Seek(0, 0);
  RValue loaded = CallBuiltin("ds_map_secure_load_buffer", {Real(b)});
  EXPECT_GE(Index(loaded), 0);
  ExpectTheMap(loaded);

  // The same buffer saved on another machine.
  const std::string other = OtherTag();
  std::memcpy(Buffer_Get(b)->data, other.data(), other.size());
  Buffer_Get(b)->Seek(0, 0);
  EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load_buffer", {Real(b)})), -2);
  EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load_buffer", {Real(12345)})), -2);
  EXPECT_EQ(ErrorOf([&] {
              CallBuiltin("ds_map_secure_save_buffer", {map, Real(12345)});
            }),
            "Illegal Buffer Index 12345");
}

// Each damaged text gives its result and reads nothing past the data: -1
// below the tag's length or for another tag, a handle of index -1 for a
// right tag over what is not base64 of a JSON object.
TEST_F(SecureMaps, DamagedFilesAndBuffers) {
  std::string tag = OurTag();
  struct Case {
    const char* what;
    std::string bytes;
    int32_t index;  // -2: the real -1
  };
  const Case cases[] = {
      {"empty", "", -2},
      {"short", "0123456789abcdef", -2},
      {"79 bytes of the tag", tag.substr(0, 79), -2},
      {"another tag", OtherTag() + Base64Of(std::string("{}\0", 3)), -2},
      {"the tag alone", tag, -1},
      {"tag over garbage", tag + "!!!!\x01\xff", -1},
      {"tag over base64 of an array", tag + Base64Of(std::string("[1,2]\0", 6)), -1},
      {"tag over a cut object", tag + Base64Of("{\"a\":"), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Put("d.dat", c.bytes);
    EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load", {Str("d.dat")})), c.index);
    if (c.bytes.empty()) continue;
    int32_t b = NewBuffer(c.bytes);
    EXPECT_EQ(Index(CallBuiltin("ds_map_secure_load_buffer", {Real(b)})), c.index);
  }
}

}  // namespace

#pragma once
// The vertex-format and vertex-buffer builtins registered beside the byte
// buffers, the error reporter raising as in a running game, and a renderer
// when a test starts one. Call runs a builtin through the builtin table;
// CallError gives the message a call raised ("" for none).
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/code/builtin_table.h"
#include "core/code/script_interface.h"
#include "core/gc/keep_alive.h"
#include "core/objects/object_base.h"
#include "draw/graphics/buffer_graphics.h"
#include "draw/graphics/vertex_buffer.h"
#include "draw/textures/texture_table.h"
#include "gfx/pipeline/shader.h"
#include "gfx/pipeline/shader_select.h"
#include "gfx/pipeline/vertex_format.h"
#include "gfx_fixture.h"
#include "io/buffers/buffer_table.h"
#include "io/files/io_builtins.h"
#include "tests/core/error_env.h"

namespace gfxtest {

class VertexEnv : public GfxTest {
 protected:
  void SetUp() override {
    GfxTest::SetUp();

    ObjectContainer_Create();
    errors_ = new ErrorEnv();
    IO_RegisterBuiltins();
    BufferGraphics_RegisterBuiltins();
    VertexBuffer_RegisterBuiltins();
    VertexFormat_RegisterBuiltins();
    Shader_RegisterBuiltins();
    TextureStage_RegisterBuiltins();
  }
  void TearDown() override {
    VertexBuffer_FreeAll();
    VertexFormat_FreeAll();
    Shader_FreeAll();
    Buffer_FreeAll();
    GfxTest::TearDown();
    Code_Function_Free();
    delete errors_;
  }
  // Starts the renderer with a cleared screen and statistics from zero.
  void StartDrawing() {
    Start();
    GR_D3D_Start_Frame();
    GR_D3D_Clear(Rgba(0, 0, 0), 1.0f, 0, 7);
    GR_Batch_Flush();
    GR_Batch_FrameEnd();
    GR_D3D_Start_Frame();
  }

  static RValue Call(const char* name, std::initializer_list<RValue> args = {}) {
    std::vector<RValue> values(args);
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue result;
    const int32_t index = Code_Function_FindBuiltin(name);
    EXPECT_GE(index, 0) << name;
    Builtin_Call(nullptr, nullptr, result, static_cast<int>(pointers.size()), index, pointers.data());
    return result;
  }
  static double Number(const char* name, std::initializer_list<RValue> args = {}) {
    const RValue r = Call(name, args);
    return r.Kind() == VALUE_REAL ? r.real : -12345;
  }
  static std::string CallError(const char* name, std::initializer_list<RValue> args = {}) {
    try {
      Call(name, args);
    } catch (const KKTQLException& e) {
      const RValue* message = ThrownMember(e, "message");
      return message ? message->Text() : "?";
    }
    return "";
  }
  // Ends a format of the named adders ("3" position_3d, "n" normal, "t"
  // texcoord, "c" colour, "2" position) and answers its id.
  static int32_t Format(const std::string& adders) {
    Call("vertex_format_begin");
    for (char c : adders) {
      switch (c) {
        case '2':
          Call("vertex_format_add_position");
          break;
        case '3':
          Call("vertex_format_add_position_3d");
          break;
        case 'n':
          Call("vertex_format_add_normal");
          break;
        case 't':
          Call("vertex_format_add_texcoord");
          break;
        case 'c':
          Call("vertex_format_add_colour");
          break;
      }
    }
    return static_cast<int32_t>(Number("vertex_format_end"));
  }
  // The game's model format: position, normal, texture coordinate, three colours.
  static int32_t ModelFormat() { return Format("3ntccc"); }

  ErrorEnv* errors_ = nullptr;
};

}  // namespace gfxtest

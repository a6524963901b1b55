#include "shell/dialog_windows.h"

#include <imgui.h>
#include <strings.h>

#include <cstring>
#include <vector>

#include "gfx/batch.h"
#include "gfx/display.h"
#include "gfx/imgui_renderer.h"
#include "gfx/state_cache.h"
#include "gfx/texture.h"
#include "platform/imgui_input.h"
#include "platform/message_box.h"
#include "platform/window.h"

namespace {

constexpr float kBackdrop[4] = {0.1f, 0.1f, 0.12f, 1.0f};
constexpr ImGuiWindowFlags kDialogFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;

// A text field's own area: the shared size, holding the starting text.
struct Field {
  explicit Field(const std::string& text) : bytes(kDialogTextSize, '\0') {
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size() - 1));
  }
  ~Field() { explicit_bzero(bytes.data(), bytes.size()); }
  std::vector<char> bytes;
};

const char* FieldLabel(DialogEntryKind kind) {
  switch (kind) {
    case DialogEntryKind::OpenFile:
    case DialogEntryKind::SaveFile:
      return "File name";
    default:
      return "##answer";
  }
}

// One frame of the dialog; 1 OK, 0 cancel, -1 still open.
int DrawDialog(const DialogTextEntry& request, Field* text, Field* password, bool* focus) {
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::Begin(request.caption.empty() ? "Dialog" : request.caption.c_str(), nullptr, kDialogFlags);
  if (!request.prompt.empty()) ImGui::TextUnformatted(request.prompt.c_str());
  if (*focus) ImGui::SetKeyboardFocusHere();
  *focus = false;
  bool enter = false;
  if (request.kind == DialogEntryKind::Login) {
    enter |= ImGui::InputText("Username", text->bytes.data(), text->bytes.size(), ImGuiInputTextFlags_EnterReturnsTrue);
    enter |= ImGui::InputText("Password", password->bytes.data(), password->bytes.size(),
                              ImGuiInputTextFlags_Password | ImGuiInputTextFlags_EnterReturnsTrue);
  } else {
    enter = ImGui::InputText(FieldLabel(request.kind), text->bytes.data(), text->bytes.size(),
                             ImGuiInputTextFlags_EnterReturnsTrue);
  }
  int result = -1;
  if (ImGui::Button("OK") || enter) result = 1;
  ImGui::SameLine();
  if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) result = 0;
  ImGui::End();
  return result;
}

void Present(gpu::Device* device, ImGuiRenderer* renderer, platform::Window* window) {
  int width = 0, height = 0;
  window->GetDrawableSize(&width, &height);
  const gpu::RenderTargetViewHandle target = device->GetBackBufferTarget();
  device->ClearRenderTarget(target, kBackdrop);
  renderer->Render(ImGui::GetDrawData(), target, width, height);
  device->Present(1);
}

// The game's drawing state is bound again after the dialog drew with its own.
void RestoreGameDrawing(int x, int y, int w, int h) {
  D3DStateCache_MarkDirty(kCacheAllStates | kCacheBuiltinConstants);
  GR_D3D_ApplyRenderTargets();
  GR_D3D_SetViewPort(x, y, w, h);
}

}  // namespace

bool DialogWindow_Run(const DialogTextEntry& request, DialogAnswer* out) {
  gpu::Device* device = GR_D3D_Device();
  platform::Window* window = g_Display.window;
  if (!device || !window) return false;
  GR_Batch_Flush();
  int vx = 0, vy = 0, vw = 0, vh = 0;
  GR_D3D_GetViewPort(&vx, &vy, &vw, &vh);
  ImGuiContext* context = ImGui::CreateContext();
  ImGui::GetIO().IniFilename = nullptr;
  ImGuiRenderer renderer;
  const bool shown = platform::ImGuiInput_Init(window);
  bool ready = shown && renderer.Init(device);
  Field text(request.text), password(request.password);
  int result = -1;
  bool focus = true;
  for (int frame = 0; ready && result < 0; ++frame) {
    if (DialogWindow_FrameHook()) DialogWindow_FrameHook()(frame);
    if (!platform::ImGuiInput_Pump()) {
      result = 0;
      break;
    }
    platform::ImGuiInput_NewFrame();
    ImGui::NewFrame();
    result = DrawDialog(request, &text, &password, &focus);
    ImGui::Render();
    Present(device, &renderer, window);
  }
  renderer.Shutdown();
  if (shown) platform::ImGuiInput_Shutdown();
  ImGui::DestroyContext(context);
  RestoreGameDrawing(vx, vy, vw, vh);
  if (!ready) return false;
  out->accept = result == 1;
  out->text = out->accept ? text.bytes.data() : "";
  out->password = out->accept ? password.bytes.data() : "";
  return true;
}

DialogFrameHook& DialogWindow_FrameHook() {
  static DialogFrameHook hook = nullptr;
  return hook;
}

// Asked at each dialog: the display is known only once the window exists.
void DialogWindow_Install() {
  Dialog_UiHooks().run = [](const DialogTextEntry& request, DialogAnswer* out) {
    return platform::Platform_HasDisplay() && DialogWindow_Run(request, out);
  };
}

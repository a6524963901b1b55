#include "input/dialog_windows.h"

#include <imgui.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gfx/display/display.h"
#include "gfx/display/imgui_renderer.h"
#include "gfx/display/window.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/state_cache.h"
#include "input/file_browser.h"
#include "platform/events.h"
#include "platform/imgui_input.h"
#include "platform/window.h"

namespace {

constexpr float kBackdrop[4] = {0.1f, 0.1f, 0.12f, 1.0f};
constexpr ImGuiWindowFlags kDialogFlags =
    ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings;
constexpr float kBrowserWidth = 420, kBrowserHeight = 180;

// A text field's own area: the shared size, holding the starting text.
struct Field {
  explicit Field(const std::string& text) : bytes(kDialogTextSize, '\0') { Set(text); }
  ~Field() { explicit_bzero(bytes.data(), bytes.size()); }
  void Set(const std::string& text) {
    std::fill(bytes.begin(), bytes.end(), '\0');
    std::memcpy(bytes.data(), text.data(), std::min(text.size(), bytes.size() - 1));
  }
  std::vector<char> bytes;
};

bool IsFileDialog(DialogEntryKind kind) {
  return kind == DialogEntryKind::OpenFile || kind == DialogEntryKind::SaveFile;
}

// One dialog on screen: the request, its fields and, for file dialogs, the
// folder being browsed.
// The input, question and message dialogs show the window's caption as they
// open; logins and file dialogs keep their own.
std::string CaptionOf(const DialogTextEntry& r) {
  const bool windows = r.kind == DialogEntryKind::Text || r.kind == DialogEntryKind::Question ||
                       r.kind == DialogEntryKind::Message;
  const char* caption = windows ? GR_Window_GetCaption() : nullptr;
  return caption && *caption ? caption : r.caption;
}

struct DialogState {
  explicit DialogState(const DialogTextEntry& r) : request(r), text(r.text), password(r.password) {
    request.caption = CaptionOf(r);
    if (!IsFileDialog(r.kind)) return;
    // An initial name with a folder opens that folder, holding the name alone.
    std::string folder = r.folder;
    const size_t slash = r.text.find_last_of('/');
    if (slash != std::string::npos) {
      if (folder.empty()) folder = slash == 0 ? "/" : r.text.substr(0, slash);
      text.Set(r.text.substr(slash + 1));
    }
    if (folder.empty() || !browser.Open(folder)) browser.Open("");
    filters = FileBrowser::ParseFilter(r.filter);
    browser.SetFilter(filters, 0);
  }
  ~DialogState() {
    if (!request.password.empty()) explicit_bzero(request.password.data(), request.password.size());
  }

  DialogTextEntry request;
  Field text, password;
  bool focus = true;
  FileBrowser browser;
  std::vector<FileBrowser::Filter> filters;
  int filterIndex = 0;
  std::string notice;  // why OK did not close a file dialog
};

const char* FieldLabel(DialogEntryKind kind) {
  return IsFileDialog(kind) ? "File name" : "##answer";
}

bool TextField(const char* label, Field* field, ImGuiInputTextFlags flags = 0) {
  return ImGui::InputText(label, field->bytes.data(), field->bytes.size(),
                          flags | ImGuiInputTextFlags_EnterReturnsTrue);
}

// The folder, its entries and the filter choice; a double-clicked file
// answers at once.
bool DrawBrowser(DialogState* s) {
  FileBrowser& b = s->browser;
  bool chosen = false;
  if (ImGui::Button("Up")) b.Up();
  ImGui::SameLine();
  ImGui::TextUnformatted(b.Folder().c_str());
  if (!s->filters.empty()) {
    const char* current = s->filters[static_cast<size_t>(s->filterIndex)].description.c_str();
    if (ImGui::BeginCombo("Type", current)) {
      for (int i = 0; i < static_cast<int>(s->filters.size()); ++i) {
        if (ImGui::Selectable(s->filters[static_cast<size_t>(i)].description.c_str(), i == s->filterIndex)) {
          s->filterIndex = i;
          b.SetFilter(s->filters, i);
        }
      }
      ImGui::EndCombo();
    }
  }
  ImGui::BeginChild("entries", ImVec2(kBrowserWidth, kBrowserHeight), true);
  std::string enter;
  for (const FileBrowser::Entry& e : b.Entries()) {
    const std::string label = e.folder ? e.name + "/" : e.name;
    const bool selected = !e.folder && e.name == s->text.bytes.data();
    if (!ImGui::Selectable(label.c_str(), selected, ImGuiSelectableFlags_AllowDoubleClick)) continue;
    if (e.folder) {
      enter = e.name;
    } else {
      s->text.Set(e.name);
      chosen = ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left);
    }
  }
  ImGui::EndChild();
  if (!enter.empty()) b.Enter(enter);
  return chosen;
}

// One frame of the dialog; 1 OK (Yes), 0 cancel (No), -1 still open.
int DrawDialog(DialogState* s) {
  const DialogTextEntry& request = s->request;
  const ImGuiIO& io = ImGui::GetIO();
  ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x * 0.5f, io.DisplaySize.y * 0.5f), ImGuiCond_Always,
                          ImVec2(0.5f, 0.5f));
  ImGui::Begin(request.caption.empty() ? "Dialog" : request.caption.c_str(), nullptr, kDialogFlags);
  if (!request.prompt.empty()) ImGui::TextUnformatted(request.prompt.c_str());
  const bool enterKey = ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter));
  int result = -1;
  switch (request.kind) {
    case DialogEntryKind::Question:
      // Only Yes and No close a question; Enter is its default button.
      if (ImGui::Button("Yes") || enterKey) result = 1;
      ImGui::SameLine();
      if (ImGui::Button("No")) result = 0;
      ImGui::End();
      return result;
    case DialogEntryKind::Message:
      if (ImGui::Button("OK") || enterKey) result = 1;
      ImGui::End();
      return result;
    default:
      break;
  }
  bool enter = false;
  if (IsFileDialog(request.kind) && DrawBrowser(s)) enter = true;
  if (s->focus) ImGui::SetKeyboardFocusHere();
  s->focus = false;
  if (request.kind == DialogEntryKind::Login) {
    enter |= TextField("Username", &s->text);
    enter |= TextField("Password", &s->password, ImGuiInputTextFlags_Password);
  } else {
    enter |= TextField(FieldLabel(request.kind), &s->text);
  }
  if (!s->notice.empty()) ImGui::TextUnformatted(s->notice.c_str());
  if (ImGui::Button("OK") || enter) result = 1;
  ImGui::SameLine();
  if (ImGui::Button("Cancel") || ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape))) result = 0;
  ImGui::End();
  // A file to open must exist; the dialog stays until one does.
  if (result == 1 && request.kind == DialogEntryKind::OpenFile) {
    const std::string path = s->browser.PathOf(s->text.bytes.data());
    std::error_code error;
    if (path.empty() || !std::filesystem::is_regular_file(path, error)) {
      s->notice = "File not found.";
      result = -1;
    }
  }
  return result;
}

DialogAnswer AnswerOf(const DialogState& s, int result) {
  DialogAnswer out;
  out.accept = result == 1;
  if (!out.accept) return out;
  out.text = s.text.bytes.data();
  if (IsFileDialog(s.request.kind)) out.text = out.text.empty() ? "" : s.browser.PathOf(out.text);
  out.password = s.password.bytes.data();
  return out;
}

// Makes a dialog's ImGui context current for a scope.
class ContextScope {
 public:
  explicit ContextScope(ImGuiContext* context) : previous_(ImGui::GetCurrentContext()) {
    ImGui::SetCurrentContext(context);
  }
  ~ContextScope() { ImGui::SetCurrentContext(previous_); }
  ContextScope(const ContextScope&) = delete;
  ContextScope& operator=(const ContextScope&) = delete;

 private:
  ImGuiContext* previous_;
};

// A context with window input and a renderer on the device; null (nothing
// kept) when either cannot be made.
struct DialogUi {
  ImGuiContext* context = nullptr;
  ImGuiRenderer renderer;
  bool input = false;

  bool Start(gpu::Device* device, platform::Window* window) {
    context = ImGui::CreateContext();
    ContextScope scope(context);
    ImGui::GetIO().IniFilename = nullptr;
    input = platform::ImGuiInput_Init(window);
    return input && renderer.Init(device);
  }
  void Stop() {
    if (!context) return;
    {
      ContextScope scope(context);
      renderer.Shutdown();
      if (input) platform::ImGuiInput_Shutdown();
    }
    ImGui::DestroyContext(context);
    context = nullptr;
  }
};

void Present(gpu::Device* device, ImGuiRenderer* renderer, platform::Window* window) {
  int width = 0, height = 0;
  window->GetDrawableSize(&width, &height);
  const gpu::RenderTargetViewHandle target = device->GetBackBufferTarget();
  device->ClearRenderTarget(target, kBackdrop);
  renderer->Render(ImGui::GetDrawData(), target, width, height);
  device->Present(1);
}

// The game's drawing state is bound again after a dialog drew with its own.
void RestoreGameDrawing(int x, int y, int w, int h) {
  D3DStateCache_MarkDirty(kCacheAllStates | kCacheBuiltinConstants);
  GR_D3D_ApplyRenderTargets();
  GR_D3D_SetViewPort(x, y, w, h);
}

struct AsyncDialog {
  AsyncDialog(const DialogTextEntry& request, int32_t requestId) : state(request), id(requestId) {}
  ~AsyncDialog() { ui.Stop(); }
  DialogState state;
  int32_t id;
  DialogUi ui;
  int frame = 0;
};
std::unique_ptr<AsyncDialog> g_async;

}  // namespace

bool DialogWindow_Run(const DialogTextEntry& request, DialogAnswer* out) {
  gpu::Device* device = GR_D3D_Device();
  platform::Window* window = g_Display.window;
  if (!device || !window) return false;
  GR_Batch_Flush();
  int vx = 0, vy = 0, vw = 0, vh = 0;
  GR_D3D_GetViewPort(&vx, &vy, &vw, &vh);
  DialogUi ui;
  const bool ready = ui.Start(device, window);
  DialogState state(request);
  int result = -1;
  {
    ContextScope scope(ui.context);
    for (int frame = 0; ready && result < 0; ++frame) {
      if (DialogWindow_FrameHook()) DialogWindow_FrameHook()(frame);
      if (!platform::ImGuiInput_Pump()) {
        result = 0;
        break;
      }
      platform::ImGuiInput_NewFrame();
      ImGui::NewFrame();
      result = DrawDialog(&state);
      ImGui::Render();
      Present(device, &ui.renderer, window);
    }
  }
  ui.Stop();
  RestoreGameDrawing(vx, vy, vw, vh);
  if (!ready) return false;
  *out = AnswerOf(state, result);
  return true;
}

bool DialogWindow_Open(const DialogTextEntry& request, int32_t id) {
  DialogWindow_Close();
  gpu::Device* device = GR_D3D_Device();
  platform::Window* window = g_Display.window;
  if (!device || !window) return false;
  auto dialog = std::make_unique<AsyncDialog>(request, id);
  int vx = 0, vy = 0, vw = 0, vh = 0;
  GR_D3D_GetViewPort(&vx, &vy, &vw, &vh);
  GR_Batch_Flush();
  const bool ready = dialog->ui.Start(device, window);
  RestoreGameDrawing(vx, vy, vw, vh);
  if (!ready) return false;
  g_async = std::move(dialog);
  return true;
}

void DialogWindow_Close() {
  g_async.reset();
}

bool DialogWindow_IsOpen() {
  return g_async != nullptr;
}

std::string DialogWindow_Caption() {
  return g_async ? g_async->state.request.caption : std::string();
}

bool DialogWindow_Event(const platform::Event& event) {
  if (!g_async) return false;
  ContextScope scope(g_async->ui.context);
  return platform::ImGuiInput_Feed(event);
}

void DialogWindow_DrawFrame() {
  gpu::Device* device = GR_D3D_Device();
  platform::Window* window = g_Display.window;
  if (!g_async || !device || !window) return;
  AsyncDialog& a = *g_async;
  GR_Batch_Flush();
  int vx = 0, vy = 0, vw = 0, vh = 0;
  GR_D3D_GetViewPort(&vx, &vy, &vw, &vh);
  int result;
  {
    ContextScope scope(a.ui.context);
    if (DialogWindow_FrameHook()) DialogWindow_FrameHook()(a.frame);
    ++a.frame;
    platform::ImGuiInput_NewFrame();
    ImGui::NewFrame();
    result = DrawDialog(&a.state);
    ImGui::Render();
    int width = 0, height = 0;
    window->GetDrawableSize(&width, &height);
    a.ui.renderer.Render(ImGui::GetDrawData(), device->GetBackBufferTarget(), width, height);
  }
  RestoreGameDrawing(vx, vy, vw, vh);
  if (result < 0) return;
  DialogAnswer answer = AnswerOf(a.state, result);
  const int32_t id = a.id;
  DialogWindow_Close();
  // Answering may open the next queued dialog.
  DialogRequest_Answer(id, &answer);
}

DialogFrameHook& DialogWindow_FrameHook() {
  static DialogFrameHook hook = nullptr;
  return hook;
}

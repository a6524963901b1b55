// The log window and its command line.
#include "debug/log_window.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/errors/console.h"
#include "debug/debug_console.h"
#include "debug/debug_overlay.h"

namespace {

constexpr int kInputSize = 1024;

}  // namespace

LogText::LogText(const char* line) : text(DebugText_Copy(line)) {}

LogText::~LogText() {
  delete[] text;
}

TQLogWindow::TQLogWindow() : TQDebugWindowBase("Log", kOverlayShown | kOverlayLogWindow) {}

TQLogWindow::~TQLogWindow() {
  while (historyHead != nullptr) {
    LogText* next = static_cast<LogText*>(historyHead->next);
    delete historyHead;
    historyHead = next;
  }
}

void DebugConsole_AppendHistory(LogText* entry, LogText** head, LogText** tail) {
  entry->next = nullptr;
  entry->prev = *tail;
  if (*tail != nullptr) (*tail)->next = entry;
  *tail = entry;
  if (*head == nullptr) *head = entry;
}

// The word begins after the white space before it: a space kept in the
// word would match no name.
int DebugConsole_WordStart(const char* text, int cursor) {
  for (int p = cursor - 1; p >= 0; --p)
    if (std::isspace(static_cast<unsigned char>(text[p]))) return p + 1;
  return 0;
}

void TQLogWindow::Submit() {
  scrollToBottom = true;
  auto* entry = new LogText(input);
  int argc = 0;
  char** argv = nullptr;
  DebugConsole_Tokenize(input, static_cast<int>(std::strlen(input)), &argc, &argv);
  if (argc > 0) {
    DebugConsole_AppendHistory(entry, &historyHead, &historyTail);
    DebugConsole->Output(">%s\n", entry->text);
    DebugConsole_Execute(argc, argv, false);
  } else {
    delete entry;
  }
  input[0] = '\0';
  reclaimFocus = true;
  historyCursor = nullptr;
  DebugConsole_FreeWords(argv);
  popupOpen = false;
  highlightIndex = -1;
}

void DebugConsole_Complete(TQLogWindow* window, ImGuiInputTextCallbackData* data) {
  const int start = DebugConsole_WordStart(data->Buf, data->CursorPos);
  const int length = data->CursorPos - start;
  if (length < 2 || length == window->lastWordLength) return;
  window->lastWordLength = length;
  const std::string word(data->Buf + start, static_cast<size_t>(length));
  DebugConsole_FindCandidates(word.c_str(), &window->candidates);
  if (!window->candidates.empty()) {
    window->popupOpen = true;
    window->highlightIndex = 0;
    window->reclaimFocus = true;
  }
}

const char* TQLogWindow::Navigate(int direction) {
  if (popupOpen) {
    const int count = static_cast<int>(candidates.size());
    // An emptied list has nothing to move through.
    if (count == 0) return nullptr;
    int h = direction < 0 ? highlightIndex - 1 : highlightIndex + 1;
    if (direction < 0 && h < 0) h = count - 1;
    highlightIndex = std::abs(h) % count;
    scrollToHighlight = true;
    return nullptr;
  }
  LogText* c = historyCursor;
  if (c != nullptr) c = static_cast<LogText*>(direction < 0 ? c->prev : c->next);
  if (c == nullptr) c = (direction < 0 || historyCursor == nullptr) ? historyTail : historyHead;
  historyCursor = c;
  return c ? c->text : nullptr;
}

int DebugConsole_InputCallback(ImGuiInputTextCallbackData* data) {
  auto* w = static_cast<TQLogWindow*>(data->UserData);
  switch (data->EventFlag) {
    case ImGuiInputTextFlags_CallbackCompletion:
      DebugConsole_Complete(w, data);
      break;
    case ImGuiInputTextFlags_CallbackHistory: {
      const char* text = w->Navigate(data->EventKey == ImGuiKey_UpArrow ? -1 : 1);
      if (text != nullptr) {
        data->DeleteChars(0, data->BufTextLen);
        data->InsertChars(0, text);
      }
      break;
    }
    case ImGuiInputTextFlags_CallbackAlways:
      if (!w->popupOpen) break;
      if (w->applyIndex == -1) {
        DebugConsole_Complete(w, data);
        break;
      }
      if (w->applyIndex < static_cast<int>(w->candidates.size())) {
        const int start = DebugConsole_WordStart(data->Buf, data->CursorPos);
        data->DeleteChars(start, data->CursorPos - start);
        data->InsertChars(start, w->candidates[static_cast<size_t>(w->applyIndex)]);
      }
      w->popupOpen = false;
      w->applyIndex = w->highlightIndex = -1;
      break;
    default:
      break;
  }
  return 0;
}

void TQLogWindow::Draw() {
  ImGui::SetNextWindowSize(ImVec2(500, 400), ImGuiCond_FirstUseEver);
  const bool shown = ImGui::Begin("console", &open, 0);
  ImVec2 popupPos(0, 0), popupSize(0, 0);
  if (shown) {
    const ImGuiStyle& style = ImGui::GetStyle();
    ImGui::BeginChild("scrolling", ImVec2(0, -(style.ItemSpacing.y + ImGui::GetFrameHeightWithSpacing())),
                      false);
    ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(0, 1));
    DebugLog_WithText([](const char* text) { ImGui::TextUnformatted(text); });
    if (scrollToBottom) ImGui::SetScrollHereY(1.0f);
    scrollToBottom = false;
    ImGui::PopStyleVar();
    ImGui::EndChild();
    ImGui::Separator();
    if (ImGui::IsWindowAppearing() || reclaimFocus) {
      ImGui::SetKeyboardFocusHere(0);
      reclaimFocus = false;
    }
    ImGui::PushItemWidth(-12 * style.ItemSpacing.x);
    ImGuiInputTextFlags flags = ImGuiInputTextFlags_EnterReturnsTrue |
                                ImGuiInputTextFlags_CallbackCompletion | ImGuiInputTextFlags_CallbackHistory |
                                ImGuiInputTextFlags_CallbackAlways;
    if (popupOpen) flags |= ImGuiInputTextFlags_AlwaysOverwrite;
    if (ImGui::InputText("##Console", input, kInputSize, flags, DebugConsole_InputCallback, this)) {
      if (popupOpen)
        applyIndex = highlightIndex;
      else
        Submit();
    }
    if (applyIndex != -1) ImGui::SetKeyboardFocusHere(-1);
    popupPos = ImGui::GetItemRectMin();
    const ImVec2 field = ImGui::GetItemRectSize();
    if (ImGui::IsWindowFocused(ImGuiFocusedFlags_RootAndChildWindows) && !ImGui::IsAnyItemActive() &&
        !ImGui::IsMouseClicked(0)) {
      if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), true)) {
        popupOpen = false;
        applyIndex = highlightIndex = -1;
        input[0] = '\0';
      }
      ImGui::SetKeyboardFocusHere(-1);
    }
    popupSize = ImVec2(field.x - 60, 4 * ImGui::GetFrameHeightWithSpacing());
    popupPos.y += field.y;
    ImGui::PopItemWidth();
    ImGui::SameLine();
    if (ImGui::Button("Clear")) DebugLog_Clear();
    ImGui::SameLine();
    if (ImGui::Button("Copy")) ImGui::LogToClipboard();
  }
  EndWindow();
  const bool consoleFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
  ImGui::End();
  if (popupOpen && shown) DrawPopup(popupPos, popupSize, consoleFocused);
}

void TQLogWindow::DrawPopup(const ImVec2& pos, const ImVec2& size, bool consoleFocused) {
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::SetNextWindowPos(pos, ImGuiCond_Always);
  ImGui::SetNextWindowSize(size, ImGuiCond_Always);
  ImGui::Begin("input_popup", nullptr,
               ImGuiWindowFlags_NoTitleBar | ImGuiWindowFlags_NoResize | ImGuiWindowFlags_NoMove |
                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_HorizontalScrollbar |
                   ImGuiWindowFlags_NoNavInputs | ImGuiWindowFlags_NoNavFocus);
  ImGui::PushAllowKeyboardFocus(false);
  for (int i = 0; i < static_cast<int>(candidates.size()); ++i) {
    const bool highlighted = i == highlightIndex;
    if (highlighted) ImGui::PushStyleColor(ImGuiCol_Border, ImVec4(1, 0, 0, 1));
    ImGui::PushID(i);
    if (ImGui::Selectable(candidates[static_cast<size_t>(i)], highlighted)) applyIndex = i;
    ImGui::PopID();
    if (highlighted) {
      if (scrollToHighlight) {
        ImGui::SetScrollHereY(0.5f);
        scrollToHighlight = false;
      }
      ImGui::PopStyleColor();
    }
  }
  const bool popupFocused = ImGui::IsWindowFocused(ImGuiFocusedFlags_RootWindow);
  ImGui::PopAllowKeyboardFocus();
  ImGui::End();
  ImGui::PopStyleVar();
  if (!consoleFocused && !popupFocused) popupOpen = false;
}

#pragma once
// The "Log" window: the kept console text, a command line with Tab
// completion in a popup and Up/Down through the history of typed lines.
#include <imgui.h>

#include <vector>

#include "debug/debug_control.h"
#include "debug/debug_window.h"

// One executed command line in the history.
class LogText : public DBGControl {
 public:
  explicit LogText(const char* line);
  ~LogText() override;
  void Draw() override {}
  void StoreValues(json_object*) override {}
  void LoadValue(const char*, json_object*) override {}

  char* text = nullptr;
};

class TQLogWindow : public TQDebugWindowBase {
 public:
  TQLogWindow();
  ~TQLogWindow() override;
  void Draw() override;

  // What Enter does with the input line (the window's own step, open for
  // tests): echo, history and run, or nothing for a line of no word.
  void Submit();
  // Up (-1) or Down (+1) in the popup or through the history; the text the
  // input becomes, or null when it stays.
  const char* Navigate(int direction);

  bool scrollToBottom = true;
  bool reclaimFocus = true;
  char input[1024] = {};
  bool scrollToHighlight = false;
  bool popupOpen = false;
  int applyIndex = -1;
  int highlightIndex = -1;
  int lastWordLength = -1;
  std::vector<const char*> candidates;
  LogText* historyHead = nullptr;
  LogText* historyTail = nullptr;
  LogText* historyCursor = nullptr;

 private:
  void DrawPopup(const ImVec2& pos, const ImVec2& size, bool consoleFocused);
};

// The word before the cursor that completion works on: [start, cursor).
int DebugConsole_WordStart(const char* text, int cursor);
// Tab: rebuilds the window's candidates when the word's length changed.
void DebugConsole_Complete(TQLogWindow* window, ImGuiInputTextCallbackData* data);
int DebugConsole_InputCallback(ImGuiInputTextCallbackData* data);
void DebugConsole_AppendHistory(LogText* entry, LogText** head, LogText** tail);

// The dialog, information and high-score builtins, registered before the
// keyboard and mouse ones. Modal dialogs clear the keyboard and mouse
// afterwards, so that the keys used in them do not reach the game.
#include "shell/builtins/dialog_builtins.h"

#include <cstdlib>
#include <string>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/values/counted_string.h"
#include "debug/debugger_link.h"
#include "draw/text/text.h"
#include "input/dialogs.h"
#include "input/io_state.h"
#include "io/files/high_score.h"
#include "io/files/save_area.h"
#include "world/variables/global_variables.h"

namespace {

std::string TextOf(const RValue* args, int argc, int32_t i) {
  if (argc <= i) return "";
  char* text = RValue_ToText(&args[i]);
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

// While a modal dialog holds the main thread, a connected debugger's thread
// serves its link; the message and question boxes say "Show modal dialog"
// when the game's header wants the debugger's notes.
class DebuggerServed {
 public:
  explicit DebuggerServed(bool announce) {
    active_ = Debug_IsConnected();
    if (!active_) return;
    Debug_StartThread();
    if (announce && Debug_NotesWanted()) Debug_QueueMessage(1, "Show modal dialog");
  }
  ~DebuggerServed() {
    if (active_) Debug_StopThread();
  }
  DebuggerServed(const DebuggerServed&) = delete;
  DebuggerServed& operator=(const DebuggerServed&) = delete;

 private:
  bool active_ = false;
};

void F_ShowMessage(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  {
    DebuggerServed served(true);
    MessageDialog_Show(Dialog_Caption().c_str(), TextOf(args, argc, 0).c_str());
  }
  IO_Clear();
}

void F_ShowQuestion(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  bool yes;
  {
    DebuggerServed served(true);
    yes = QuestionDialog_Show(Dialog_Caption().c_str(), TextOf(args, argc, 0).c_str());
  }
  IO_Clear();
  RValue_AssignReal(&result, yes ? 1 : 0);
}

void F_ShowMessageAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const int32_t id = DialogRequest_MessageAsync(Dialog_Caption().c_str(), TextOf(args, argc, 0).c_str());
  IO_Clear();
  RValue_AssignReal(&result, id);
}

void F_ShowQuestionAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  const int32_t id = DialogRequest_QuestionAsync(Dialog_Caption().c_str(), TextOf(args, argc, 0).c_str());
  IO_Clear();
  RValue_AssignReal(&result, id);
}

void F_ShowError(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  const std::string text = TextOf(args, argc, 0);
  if (argc >= 2) (void)Arg_GetBool(args, 1);
  Error_ReportText(text.c_str());
}

void F_ShowInfo(RValue&, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("show_info(str) not supported\n");
  IO_Clear();
}

void F_LoadInfo(RValue& result, CInstance*, CInstance*, int, RValue*) {
  DebugConsole->Output("load_info(str) not supported\n");
  RValue_AssignReal(&result, 0);
}

// ---- high scores ------------------------------------------------------------------

bool ValidPlace(int32_t place) {
  return place >= 1 && place <= kHighScorePlaces;
}

void F_HighScoreClear(RValue&, CInstance*, CInstance*, int, RValue*) {
  HighScore_Clear();
}

void F_HighScoreAdd(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  HighScore_Add(TextOf(args, argc, 0).c_str(), Arg_GetInt32(args, 1));
}

void F_HighScoreValue(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, 0);
  if (argc < 1) return;
  const int32_t place = Arg_GetInt32(args, 0);
  if (ValidPlace(place)) result.real = HighScore_GetValue(place);
}

void F_HighScoreName(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetString(&result, "");
  if (argc < 1) return;
  const int32_t place = Arg_GetInt32(args, 0);
  const char* name = ValidPlace(place) ? HighScore_GetName(place) : nullptr;
  RValue_SetString(&result, name ? name : "");
}

// Names at x1 and values ending at x2, one place a line from y1 on.
void F_DrawHighScore(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 4) return;
  const int32_t x1 = Arg_GetInt32(args, 0), y1 = Arg_GetInt32(args, 1);
  const int32_t x2 = Arg_GetInt32(args, 2), y2 = Arg_GetInt32(args, 3);
  const int32_t step = (y2 - y1) / kHighScorePlaces;
  for (int32_t place = 1; place <= kHighScorePlaces; ++place) {
    const auto y = static_cast<float>(y1 + (place - 1) * step);
    const char* name = HighScore_GetName(place);
    GR_Text_Draw(static_cast<float>(x1), y, name ? name : "", -1, -1);
    const std::string value = std::to_string(HighScore_GetValue(place));
    GR_Text_Draw(static_cast<float>(x2 - GR_Text_Width(value.c_str(), -1, -1)), y, value.c_str(), -1, -1);
  }
}

// ---- text entry -------------------------------------------------------------------

// The modal input dialog of get_integer and get_string; false when cancelled.
bool AskModal(int argc, RValue* args, std::string* answer) {
  bool ok;
  {
    DebuggerServed served(false);
    ok = InputQuery_Show(Dialog_Caption().c_str(), Arg_GetString(args, 0), TextOf(args, argc, 1).c_str(),
                         answer);
  }
  IO_Clear();
  return ok;
}

void F_GetInteger(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  std::string answer;
  if (argc >= 2 && AskModal(argc, args, &answer)) RValue_AssignReal(&result, std::atof(answer.c_str()));
}

void F_GetString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_SetString(&result, "");
  std::string answer;
  if (argc >= 2 && AskModal(argc, args, &answer)) RValue_SetString(&result, answer.c_str());
}

void F_GetStringAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2) return;
  result.real = DialogRequest_InputAsync(Dialog_Caption().c_str(), Arg_GetString(args, 0),
                                         TextOf(args, argc, 1).c_str());
}

void F_GetLoginAsync(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  RValue_AssignReal(&result, -1);
  if (argc < 2) return;
  result.real = DialogRequest_LoginAsync(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

// ---- file dialogs -----------------------------------------------------------------

// A chosen path is granted to the file functions: reading for the open
// dialogs, writing for the save dialogs.
void FileChoice(RValue& result, bool save, int argc, RValue* args, bool extended) {
  RValue_SetString(&result, "");
  if (argc < (extended ? 4 : 2)) return;
  const char* filter = Arg_GetString(args, 0);
  const char* initial = Arg_GetString(args, 1);
  const char* folder = extended ? Arg_GetString(args, 2) : nullptr;
  const char* title = extended ? Arg_GetString(args, 3) : nullptr;
  std::string path;
  const bool chosen = save ? FileDialog_Save(filter, initial, folder, title, &path)
                           : FileDialog_Open(filter, initial, folder, title, &path);
  if (chosen) {
    FileAllowList_Add(save ? &FileAllowList_Saving() : &FileAllowList_Reading(), path.c_str(), false);
    RValue_SetString(&result, path.c_str());
  }
  IO_Clear();
}

void F_GetOpenFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  FileChoice(result, false, argc, args, false);
}

void F_GetSaveFilename(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  FileChoice(result, true, argc, args, false);
}

void F_GetOpenFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  FileChoice(result, false, argc, args, true);
}

void F_GetSaveFilenameExt(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  FileChoice(result, true, argc, args, true);
}

struct DialogBuiltin {
  const char* name;
  TQL_BuiltinFunction function;
  int32_t argumentCount;
};

const DialogBuiltin kDialogBuiltins[] = {
    {"show_message", F_ShowMessage, 1},
    {"show_question", F_ShowQuestion, 1},
    {"show_message_async", F_ShowMessageAsync, 1},
    {"show_question_async", F_ShowQuestionAsync, 1},
    {"show_error", F_ShowError, 2},
    {"show_info", F_ShowInfo, 0},
    {"load_info", F_LoadInfo, 1},
    {"highscore_clear", F_HighScoreClear, 0},
    {"highscore_add", F_HighScoreAdd, 2},
    {"highscore_value", F_HighScoreValue, 1},
    {"highscore_name", F_HighScoreName, 1},
    {"draw_highscore", F_DrawHighScore, 4},
    {"get_integer", F_GetInteger, 2},
    {"get_integer_async", F_GetStringAsync, 2},
    {"get_string", F_GetString, 2},
    {"get_string_async", F_GetStringAsync, 2},
    {"get_login_async", F_GetLoginAsync, 2},
    {"get_open_filename", F_GetOpenFilename, 2},
    {"get_save_filename", F_GetSaveFilename, 2},
    {"get_open_filename_ext", F_GetOpenFilenameExt, 4},
    {"get_save_filename_ext", F_GetSaveFilenameExt, 4},
};

}  // namespace

std::string Dialog_Caption() {
  const char* name = Runner_Globals().displayName;
  return name && *name ? name : "Made with Tessera";
}

void Dialog_RegisterBuiltins() {
  for (const DialogBuiltin& b : kDialogBuiltins) Code_Function_Add(b.name, b.function, b.argumentCount);
}

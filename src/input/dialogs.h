#pragma once
// Dialogs that ask the player for text, a number, a yes or no, a user name
// and password, or a file name. Modal dialogs answer at once (the frame
// waits); asynchronous ones are requests in a queue with one dialog shown at
// a time, oldest first, and each answers with event 63.
//
// What shows a dialog is the dialog provider. Scripted answers, when any are
// queued, answer first, so tests and headless runs never block. Otherwise,
// where a person can see the window (there is a display), an asynchronous
// dialog opens in the window's dialogs (input/dialog_windows.h: Dear ImGui,
// drawn in the game's frames while the game goes on) and answers when the
// player closes it. Modal ones wait: message and question boxes on the
// platform's message box, text-entry and file dialogs in the window with a
// loop of their own. Without a display asynchronous dialogs fall back to
// the modal forms, and text entry is cancelled with a line on the debug
// console.
#include <cstdint>
#include <string>

#include "core/events/async_queue.h"

enum DialogKind : int32_t { DIALOG_INPUT = 0, DIALOG_QUESTION = 1, DIALOG_MESSAGE = 2, DIALOG_LOGIN = 3 };

// The shared text areas hold this many bytes, the last one a NUL.
constexpr int32_t kDialogTextSize = 8194;

struct DIALOG_REQ_CONTEXT : HTTP_REQ_CONTEXT {
  ~DIALOG_REQ_CONTEXT() override;

  DialogKind dialogKind = DIALOG_INPUT;
  std::string caption, prompt, defaultText;  // login: prompt is the user name, defaultText the password
  int32_t status = 0;
  std::string resultText;
  int32_t resultLength = 0;
};

// One scripted answer.
struct DialogAnswer {
  bool accept = false;  // OK / Yes
  std::string text;     // the typed text, the user name or the chosen path
  std::string password;
};
void Dialog_QueueAnswer(const DialogAnswer& answer);
void Dialog_ClearAnswers();

// A dialog as the window shows it.
enum class DialogEntryKind { Text, Login, OpenFile, SaveFile, Question, Message };
struct DialogTextEntry {
  DialogEntryKind kind = DialogEntryKind::Text;
  std::string caption, prompt;
  std::string text;      // the default text, user name or initial file name
  std::string password;  // login only
  std::string filter;    // file dialogs: "description|pattern|..." pairs
  std::string folder;    // file dialogs: the folder to start in ("": the initial name's or the current one)
};
// Modal dialogs (no asynchronous result).
bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, std::string* out);
bool QuestionDialog_Show(const char* caption, const char* prompt);
void MessageDialog_Show(const char* caption, const char* text);

// Asynchronous dialogs; each returns the request id.
int32_t DialogRequest_InputAsync(const char* caption, const char* prompt, const char* defaultText);
int32_t DialogRequest_QuestionAsync(const char* caption, const char* prompt);
int32_t DialogRequest_MessageAsync(const char* caption, const char* text);
int32_t DialogRequest_LoginAsync(const char* userName, const char* password);
void DialogQueue_ShowNext();
// Marks the request of that id complete with its answer (under "HttpMutex");
// an id no longer queued is ignored.
void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text);
// text is the user name, '#', the password; n the user name's byte length.
void DialogRequest_CompleteLogin(int32_t id, int32_t n, const std::string& text);
// The player's answer to the asynchronous dialog of request id, completed as
// its kind completes (the answer's password is wiped).
void DialogRequest_Answer(int32_t id, DialogAnswer* answer);
// Dialogs still queued (tests).
int32_t DialogQueue_Count();
// Forgets the queue (the requests themselves stay in the request list) and
// takes an open asynchronous dialog off the screen.
void DialogQueue_Reset();

// The file dialogs: the chosen path, or false when cancelled. The save
// dialog's default extension is the text after the first '.' that follows
// the first '|' of the filter.
bool FileDialog_Open(const char* filter, const char* initialName, const char* folder, const char* title,
                     std::string* out);
bool FileDialog_Save(const char* filter, const char* initialName, const char* folder, const char* title,
                     std::string* out);
std::string FileDialog_DefaultExtension(const char* filter);

// An answer cut to the shared area: at most kDialogTextSize - 1 bytes, never
// inside a UTF-8 character.
std::string Dialog_FitAnswer(const std::string& text);

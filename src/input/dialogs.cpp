// The dialog requests, their queue and the provider that shows them.
#include "input/dialogs.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <deque>

#include "core/errors/console.h"
#include "core/memory/mutex.h"
#include "core/values/utf8.h"
#include "ds/collections/ds_map.h"
#include "input/dialog_windows.h"
#include "platform/message_box.h"

namespace {

constexpr int32_t kStateFinished = 7;
constexpr int32_t kDialogEvent = 63;

std::deque<DialogAnswer>& Answers() {
  static std::deque<DialogAnswer> answers;
  return answers;
}

// Oldest first; the front is the one on screen.
std::deque<DIALOG_REQ_CONTEXT*>& Queue() {
  static std::deque<DIALOG_REQ_CONTEXT*> queue;
  return queue;
}

// Texts that may hold a password are overwritten before their memory goes.
void Wipe(std::string* text) {
  if (!text->empty()) explicit_bzero(text->data(), text->size());
  text->clear();
}

bool TakeAnswer(DialogAnswer* out) {
  if (Answers().empty()) return false;
  *out = Answers().front();
  Answers().pop_front();
  return true;
}

// The window's dialogs serve where a person can see the window; the display
// is known only once the window exists, so it is asked at each dialog.
bool RunInWindow(const DialogTextEntry& request, DialogAnswer* out) {
  return platform::Platform_HasDisplay() && DialogWindow_Run(request, out);
}

bool OpenInWindow(const DialogTextEntry& request, int32_t id) {
  return platform::Platform_HasDisplay() && DialogWindow_Open(request, id);
}

DialogAnswer AskForText(const char* what, const DialogTextEntry& request) {
  DialogAnswer answer;
  if (TakeAnswer(&answer)) return answer;
  if (RunInWindow(request, &answer)) return answer;
  DebugConsole->Output("%s: no text-entry dialog on this platform; cancelled\n", what);
  return DialogAnswer{};
}

DialogTextEntry Entry(DialogEntryKind kind, const std::string& caption, const std::string& prompt,
                      const std::string& text, const std::string& password = "") {
  DialogTextEntry e;
  e.kind = kind;
  e.caption = caption;
  e.prompt = prompt;
  e.text = text;
  e.password = password;
  return e;
}

bool AskYesNo(const char* caption, const char* prompt) {
  DialogAnswer answer;
  if (TakeAnswer(&answer)) return answer.accept;
  return platform::MessageBox_Show(caption, prompt, {"Yes", "No"}, 1, platform::MessageBoxIcon::Info) == 0;
}

void Acknowledge(const char* caption, const char* text) {
  DialogAnswer answer;
  if (TakeAnswer(&answer)) return;
  platform::MessageBox_Show(caption, text, {"OK"}, 0, platform::MessageBoxIcon::Info);
}

int32_t Enqueue(DialogKind kind, const char* caption, const char* prompt, const char* defaultText,
                int32_t (*completion)(HTTP_REQ_CONTEXT*, void*, int32_t*)) {
  auto* r = new DIALOG_REQ_CONTEXT();
  r->url = nullptr;
  r->state = 1;
  r->dialogKind = kind;
  r->caption = caption ? caption : "";
  r->prompt = prompt ? prompt : "";
  r->defaultText = defaultText ? defaultText : "";
  r->onComplete = completion;
  r->id = Async_NextRequestId();
  const int32_t id = r->id;
  bool wasEmpty;
  {
    ScopedLock lock(Async_HttpMutex());
    Async_AddRequest(r);
    wasEmpty = Queue().empty();
    Queue().push_back(r);
  }
  if (wasEmpty) DialogQueue_ShowNext();
  return id;
}

// The finished request leaves the queue and the next one is shown.
void Dequeue(DIALOG_REQ_CONTEXT* r) {
  {
    ScopedLock lock(Async_HttpMutex());
    auto& q = Queue();
    for (auto it = q.begin(); it != q.end(); ++it) {
      if (*it != r) continue;
      q.erase(it);
      break;
    }
  }
  DialogQueue_ShowNext();
}

DIALOG_REQ_CONTEXT* Queued(int32_t id) {
  for (DIALOG_REQ_CONTEXT* r : Queue()) {
    if (r->id == id) return r;
  }
  return nullptr;
}

// Input and question answers: a question's text is "1" for Yes and empty
// for No, so its value is its status.
int32_t DialogRequest_InputDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<DIALOG_REQ_CONTEXT*>(request);
  const int32_t map = DsMap_Create();
  DsMap_AddReal(map, "id", r->id);
  DsMap_AddString(map, "result", r->resultText.c_str());
  DsMap_AddReal(map, "value", std::atof(r->resultText.c_str()));
  DsMap_AddReal(map, "status", r->status);
  *asyncLoad = map;
  Dequeue(r);
  return kDialogEvent;
}

int32_t DialogRequest_MessageDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<DIALOG_REQ_CONTEXT*>(request);
  const int32_t map = DsMap_Create();
  DsMap_AddReal(map, "id", r->id);
  DsMap_AddReal(map, "status", 1);
  *asyncLoad = map;
  Dequeue(r);
  return kDialogEvent;
}

// The result holds the user name, a separator (a NUL once a name was given)
// and the password; both copies are wiped once the map holds them.
int32_t DialogRequest_LoginDone(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  auto* r = static_cast<DIALOG_REQ_CONTEXT*>(request);
  const auto n = static_cast<size_t>(r->resultLength);
  std::string user = r->resultText.substr(0, std::min(n, r->resultText.size()));
  std::string password = r->resultText.size() > n + 1 ? r->resultText.substr(n + 1) : "";
  const int32_t map = DsMap_Create();
  DsMap_AddReal(map, "id", r->id);
  DsMap_AddString(map, "username", user.c_str());
  DsMap_AddString(map, "password", password.c_str());
  DsMap_AddReal(map, "status", r->status);
  Wipe(&password);
  Wipe(&r->resultText);
  Wipe(&r->defaultText);
  *asyncLoad = map;
  Dequeue(r);
  return kDialogEvent;
}

DialogTextEntry EntryOf(const DIALOG_REQ_CONTEXT* r) {
  switch (r->dialogKind) {
    case DIALOG_QUESTION:
      return Entry(DialogEntryKind::Question, r->caption, r->prompt, "");
    case DIALOG_MESSAGE:
      return Entry(DialogEntryKind::Message, r->caption, r->prompt, "");
    case DIALOG_LOGIN:
      return Entry(DialogEntryKind::Login, r->caption, "", r->prompt, r->defaultText);
    case DIALOG_INPUT:
      break;
  }
  return Entry(DialogEntryKind::Text, r->caption, r->prompt, r->defaultText);
}

// Completes the request of id with the player's answer, as its kind does.
void Finish(int32_t id, DialogKind kind, DialogAnswer* a) {
  switch (kind) {
    case DIALOG_INPUT:
      DialogRequest_Complete(id, a->accept ? 1 : 0, a->accept ? Dialog_FitAnswer(a->text) : "");
      break;
    case DIALOG_QUESTION:
      DebugConsole->Output(a->accept ? "Finished dialog - IDOK\n" : "Finished dialog - IDCANCEL\n");
      DialogRequest_Complete(id, a->accept ? 1 : 0, a->accept ? "1" : "");
      break;
    case DIALOG_MESSAGE:
      DialogRequest_Complete(id, 1, "OK");
      break;
    case DIALOG_LOGIN: {
      std::string user = a->accept ? Dialog_FitAnswer(a->text) : "";
      std::string password = a->accept ? Dialog_FitAnswer(a->password) : "";
      std::string joined = user + "#" + password;
      if (!a->accept) joined.clear();
      DialogRequest_CompleteLogin(id, static_cast<int32_t>(user.size()), joined);
      Wipe(&joined);
      Wipe(&password);
      break;
    }
  }
  Wipe(&a->password);
}

// Without the window's dialog UI the asynchronous dialog waits as a modal
// one would.
DialogAnswer AskModally(DialogKind kind, const DialogTextEntry& e) {
  DialogAnswer a;
  switch (kind) {
    case DIALOG_INPUT:
      return AskForText("get_string_async", e);
    case DIALOG_QUESTION:
      a.accept = AskYesNo(e.caption.c_str(), e.prompt.c_str());
      return a;
    case DIALOG_MESSAGE:
      Acknowledge(e.caption.c_str(), e.prompt.c_str());
      a.accept = true;
      return a;
    case DIALOG_LOGIN:
      return AskForText("get_login_async", e);
  }
  return a;
}

bool FileDialog(bool save, const char* filter, const char* initialName, const char* folder, const char* title,
                std::string* out) {
  const DialogEntryKind kind = save ? DialogEntryKind::SaveFile : DialogEntryKind::OpenFile;
  const std::string caption = title && *title ? title : save ? "Save As" : "Open";
  DialogTextEntry entry = Entry(kind, caption, "", initialName ? initialName : "");
  entry.filter = filter ? filter : "";
  entry.folder = folder ? folder : "";
  DialogAnswer a = AskForText(save ? "get_save_filename" : "get_open_filename", entry);
  if (!a.accept || a.text.empty()) return false;
  *out = a.text;
  return true;
}

}  // namespace

DIALOG_REQ_CONTEXT::~DIALOG_REQ_CONTEXT() {
  Wipe(&resultText);
  Wipe(&defaultText);
}

void Dialog_QueueAnswer(const DialogAnswer& answer) {
  Answers().push_back(answer);
}

void Dialog_ClearAnswers() {
  for (DialogAnswer& a : Answers()) Wipe(&a.password);
  Answers().clear();
}

std::string Dialog_FitAnswer(const std::string& text) {
  const size_t limit = kDialogTextSize - 1;
  if (text.size() <= limit) return text;
  size_t cut = limit;
  while (cut > 0 && UTF8_IsContinuation(static_cast<uint8_t>(text[cut]))) --cut;
  return text.substr(0, cut);
}

bool InputQuery_Show(const char* caption, const char* prompt, const char* defaultText, std::string* out) {
  DialogAnswer a = AskForText("get_string", Entry(DialogEntryKind::Text, caption ? caption : "",
                                                  prompt ? prompt : "", defaultText ? defaultText : ""));
  if (!a.accept) return false;
  *out = Dialog_FitAnswer(a.text);
  return true;
}

bool QuestionDialog_Show(const char* caption, const char* prompt) {
  return AskYesNo(caption, prompt);
}

void MessageDialog_Show(const char* caption, const char* text) {
  Acknowledge(caption, text);
}

int32_t DialogRequest_InputAsync(const char* caption, const char* prompt, const char* defaultText) {
  return Enqueue(DIALOG_INPUT, caption, prompt, defaultText, DialogRequest_InputDone);
}

int32_t DialogRequest_QuestionAsync(const char* caption, const char* prompt) {
  return Enqueue(DIALOG_QUESTION, caption, prompt, nullptr, DialogRequest_InputDone);
}

int32_t DialogRequest_MessageAsync(const char* caption, const char* text) {
  return Enqueue(DIALOG_MESSAGE, caption, text, nullptr, DialogRequest_MessageDone);
}

int32_t DialogRequest_LoginAsync(const char* userName, const char* password) {
  return Enqueue(DIALOG_LOGIN, "Login", userName, password, DialogRequest_LoginDone);
}

void DialogQueue_ShowNext() {
  DIALOG_REQ_CONTEXT* r;
  {
    ScopedLock lock(Async_HttpMutex());
    if (Queue().empty()) return;
    r = Queue().front();
  }
  const int32_t id = r->id;
  const DialogKind kind = r->dialogKind;
  DialogAnswer a;
  if (!TakeAnswer(&a)) {
    DialogTextEntry e = EntryOf(r);
    const bool open = OpenInWindow(e, id);
    if (!open) a = AskModally(kind, e);
    Wipe(&e.password);
    if (open) return;
  }
  Finish(id, kind, &a);
}

void DialogRequest_Answer(int32_t id, DialogAnswer* answer) {
  DialogKind kind;
  {
    ScopedLock lock(Async_HttpMutex());
    DIALOG_REQ_CONTEXT* r = Queued(id);
    if (!r) {
      Wipe(&answer->password);
      return;
    }
    kind = r->dialogKind;
  }
  Finish(id, kind, answer);
}

void DialogRequest_Complete(int32_t id, int32_t status, const std::string& text) {
  ScopedLock lock(Async_HttpMutex());
  DIALOG_REQ_CONTEXT* r = Queued(id);
  if (!r) return;
  r->status = status;
  r->resultText = text;
  r->resultLength = static_cast<int32_t>(text.size()) + 1;
  r->state = kStateFinished;
}

void DialogRequest_CompleteLogin(int32_t id, int32_t n, const std::string& text) {
  ScopedLock lock(Async_HttpMutex());
  DIALOG_REQ_CONTEXT* r = Queued(id);
  if (!r) return;
  r->status = n;
  r->resultText = text;
  r->resultLength = n;
  if (n > 0 && static_cast<size_t>(n) < r->resultText.size()) {
    r->resultText[static_cast<size_t>(n)] = '\0';
    r->status = n + 1;
  }
  r->state = kStateFinished;
}

int32_t DialogQueue_Count() {
  ScopedLock lock(Async_HttpMutex());
  return static_cast<int32_t>(Queue().size());
}

void DialogQueue_Reset() {
  {
    ScopedLock lock(Async_HttpMutex());
    Queue().clear();
  }
  DialogWindow_Close();
}

std::string FileDialog_DefaultExtension(const char* filter) {
  const char* bar = filter ? std::strchr(filter, '|') : nullptr;
  const char* dot = bar ? std::strchr(bar, '.') : nullptr;
  if (!dot) return "";
  const char* end = std::strchr(dot + 1, '|');
  return end ? std::string(dot + 1, end) : std::string(dot + 1);
}

bool FileDialog_Open(const char* filter, const char* initialName, const char* folder, const char* title,
                     std::string* out) {
  return FileDialog(false, filter, initialName, folder, title, out);
}

bool FileDialog_Save(const char* filter, const char* initialName, const char* folder, const char* title,
                     std::string* out) {
  if (!FileDialog(true, filter, initialName, folder, title, out)) return false;
  // A name typed without an extension takes the filter's first one.
  const std::string ext = FileDialog_DefaultExtension(filter);
  const size_t base = out->find_last_of('/') + 1;
  if (!ext.empty() && ext.find('*') == std::string::npos && out->find('.', base) == std::string::npos) {
    *out += "." + ext;
  }
  return true;
}

// The kept console text and the command line's words, completion and runs.
#include "debug/debug_console.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <mutex>

#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/code/script.h"
#include "core/errors/console.h"
#include "core/errors/error.h"
#include "core/objects/array.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "core/values/counted_string.h"

namespace {

// Console lines come from any thread; drawing and "Clear" are on the main one.
std::mutex g_logLock;
std::string DebugLogText;

bool IsSpace(char c) {
  return std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string TextOf(const RValue& v) {
  char* text = RValue_ToText(&v);
  std::string s = text ? text : "";
  String_Free(text);
  return s;
}

void AddIfContains(const char* name, const char* s, std::vector<const char*>* out) {
  if (name != nullptr && std::strstr(name, s) != nullptr) out->push_back(name);
}

bool PlainDataString(const char* t) {
  return std::strpbrk(t, " \r\n@") == nullptr;
}

// The exception's member as text; empty when it is no string.
std::string StringMember(KKObjectBase* e, const char* name) {
  RValue* v = e ? KKObjectBase_FindVarRefByName(e, name) : nullptr;
  return v && v->Kind() == VALUE_STRING ? v->Text() : "";
}

std::string ErrorText(const KKTQLException& ex) {
  KKObjectBase* e = RValue_GetObject(&ex.value);
  std::string text = "ERROR : ";
  text += StringMember(e, "message");
  text += "\n";
  RValue* stack = e ? KKObjectBase_FindVarRefByName(e, "stacktrace") : nullptr;
  if (stack && stack->Kind() == VALUE_ARRAY && stack->array) {
    for (int32_t i = 0; i < stack->array->length; ++i) {
      const RValue& line = stack->array->items[i];
      if (line.Kind() == VALUE_STRING) text += line.Text();
      text += "\n";
    }
  }
  return text;
}

void WordValue(const char* word, RValue* out) {
  double number = 0;
  const DebugConsoleLinks& links = DebugConsole_Links();
  if (word == nullptr) {
    RValue_ConstructUndefined(out);
  } else if (std::strcmp(word, "global") == 0) {
    out->obj = Object_GlobalObject();
    out->flags = 0;
    out->kind = VALUE_OBJECT;
  } else if (links.assetRef && links.assetRef(word, out)) {
  } else if (std::strcmp(word, "true") == 0) {
    RValue_ConstructFromBool(out, true);
  } else if (std::strcmp(word, "false") == 0) {
    RValue_ConstructFromBool(out, false);
  } else if (String_ToNumber(word, &number)) {
    RValue_ConstructFromReal(out, number);
  } else {
    RValue_InitString(out, word);
  }
}

}  // namespace

void DebugLog_Trim(std::string* text, size_t limit) {
  const size_t length = text->size();
  if (length <= limit) return;
  const size_t cut = length - limit;
  const std::string& s = *text;
  size_t i = 0;
  while (i < length) {
    const char c = s[i];
    if (c != '\r' && c != '\n') {
      ++i;
      continue;
    }
    const bool pair = i + 1 < length && (s[i + 1] == '\r' || s[i + 1] == '\n') && s[i + 1] != c;
    i += pair ? 2 : 1;  // i is now a line start
    if (i > cut) {
      text->erase(0, i);
      return;
    }
  }
}

void DebugOverlay_LogOutput(const char* text) {
  if (text == nullptr) return;
  std::lock_guard<std::mutex> hold(g_logLock);
  DebugLogText += text;
  DebugLog_Trim(&DebugLogText, kLogTextLimit);
}

std::string DebugLog_Text() {
  std::lock_guard<std::mutex> hold(g_logLock);
  return DebugLogText;
}

void DebugLog_Clear() {
  std::lock_guard<std::mutex> hold(g_logLock);
  std::string().swap(DebugLogText);
}

void DebugLog_Lock() {
  g_logLock.lock();
}

void DebugLog_Unlock() {
  g_logLock.unlock();
}

const char* DebugLog_LockedText() {
  return DebugLogText.c_str();
}

void DebugConsole_Tokenize(char* line, int size, int* argc, char*** argv) {
  *argc = 0;
  *argv = nullptr;
  if (line == nullptr || size <= 0) return;
  std::vector<std::pair<int, int>> words;  // start, end (exclusive)
  int i = 0;
  while (i < size) {
    while (i < size && IsSpace(line[i])) ++i;
    if (i >= size || line[i] == '\0') break;
    const int start = i;
    bool quoted = false;
    while (i < size && line[i] != '\0' && (quoted || !IsSpace(line[i]))) {
      if (line[i] == '"') quoted = !quoted;
      ++i;
    }
    words.emplace_back(start, i);
    if (i < size && line[i] == '\0') break;
  }
  if (words.empty()) return;
  char** out = new char*[words.size()];
  for (size_t w = 0; w < words.size(); ++w) {
    int start = words[w].first;
    const int end = words[w].second;
    if (end - start >= 2 && line[start] == '"' && line[end - 1] == '"') {
      line[end - 1] = '\0';
      ++start;
    }
    if (end < size) line[end] = '\0';
    out[w] = line + start;
  }
  *argc = static_cast<int>(words.size());
  *argv = out;
}

void DebugConsole_FreeWords(char** argv) {
  delete[] argv;
}

int DebugConsole_CompareCandidates(const char* s, const char* a, const char* b) {
  const size_t n = std::strlen(s);
  const bool aStarts = std::strncmp(a, s, n) == 0, bStarts = std::strncmp(b, s, n) == 0;
  if (aStarts != bStarts) return aStarts ? -1 : 1;
  const size_t la = std::strlen(a), lb = std::strlen(b);
  if (la != lb) return la < lb ? -1 : 1;
  return std::memcmp(a, b, la);
}

void DebugConsole_FindCandidates(const char* s, std::vector<const char*>* out) {
  out->clear();
  for (int32_t i = 0; i < g_BuiltinCount; ++i) {
    const char* name = nullptr;
    TQL_BuiltinFunction function = nullptr;
    int32_t count = 0;
    Code_Function_GetInfo(i, &name, &function, &count);
    if (name == nullptr || name[0] == '@' || (name[0] != '\0' && name[1] == '@')) continue;
    AddIfContains(name, s, out);
  }
  for (int32_t i = 0; i < Variable_BuiltIn_Count(); ++i) {
    const BuiltinVariableEntry* e = Variable_BuiltIn_Entry(i);
    if (e) AddIfContains(e->name, s, out);
  }
  for (int32_t i = 0; i < Script_Count(); ++i) {
    if (Script_Get(i) != nullptr) AddIfContains(Script_GetName(i), s, out);
  }
  const DebugConsoleLinks& links = DebugConsole_Links();
  if (links.stringCount && links.stringAt) {
    const int32_t n = links.stringCount();
    for (int32_t i = 0; i < n; ++i) {
      const char* t = links.stringAt(i);
      if (t == nullptr || !PlainDataString(t) || std::strstr(t, s) == nullptr) continue;
      const bool known =
          std::any_of(out->begin(), out->end(), [t](const char* c) { return std::strcmp(c, t) == 0; });
      if (!known) out->push_back(t);
    }
  }
  std::stable_sort(out->begin(), out->end(),
                   [s](const char* a, const char* b) { return DebugConsole_CompareCandidates(s, a, b) < 0; });
}

std::string DebugConsole_Execute(int argc, char** argv, bool quiet) {
  if (argc <= 0 || argv == nullptr || argv[0] == nullptr) return "";
  const char* name = argv[0];
  int32_t id = -1;
  if (!Code_Function_Find(name, &id)) id = Script_FindByShortName(name);
  KKObjectBase* global = Object_GlobalObject();
  if (id < 0) {
    const int32_t variable = Variable_BuiltIn_Find(name);
    std::string text;
    if (variable >= 0) {
      RValue value;
      Variable_BuiltIn_Get(AsInstance(global), variable, 0, &value);
      text = TextOf(value);
      DebugConsole->Output("%s\n", text.c_str());
    } else {
      text = "ERROR : unknown command \"";
      text += name;
      text += "\"";
      DebugConsole->Output("ERROR : unknown command \"%s\"\n", name);
    }
    return text;
  }
  std::vector<RValue> values(static_cast<size_t>(argc));
  RValue_ConstructFromReal(&values[0], id);
  for (int k = 1; k < argc; ++k) WordValue(argv[k], &values[k]);
  std::string text;
  try {
    RValue result;
    const int32_t executor = Code_Function_FindBuiltin("script_execute");
    if (executor < 0) {
      text = "ERROR : unhandled exception";
    } else {
      Code_Function_Call(executor, result, AsInstance(global), AsInstance(global), argc, values.data());
      text = TextOf(result);
    }
  } catch (const KKTQLException& e) {
    text = ErrorText(e);
  } catch (...) {
    text = "ERROR : unhandled exception";
  }
  if (!quiet) DebugConsole->Output("%s\n", text.c_str());
  return text;
}

DebugConsoleLinks& DebugConsole_Links() {
  static DebugConsoleLinks links;
  return links;
}

#include "io/files/ini_file.h"

#include <cstring>
#include <string>

#include "core/errors/console.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/buffers/load_save.h"

namespace {

char* CopyBytes(const char* from, int32_t n) {
  auto* text = static_cast<char*>(KK_MALLOC(static_cast<size_t>(n) + 1));
  if (n > 0) std::memcpy(text, from, static_cast<size_t>(n));
  text[n] = '\0';
  return text;
}

bool Same(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

void FreeKeys(IniKey* key) {
  while (key) {
    IniKey* next = key->next;
    String_Free(key->name);
    String_Free(key->value);
    KK_FREE(key);
    key = next;
  }
}

void FreeSection(IniSection* s) {
  FreeKeys(s->keys);
  String_Free(s->name);
  KK_FREE(s);
}

IniSection* NewSection(const char* name, int32_t n, IniSection* next) {
  auto* s = static_cast<IniSection*>(KK_MALLOC(sizeof(IniSection)));
  *s = {next, nullptr, CopyBytes(name, n)};
  return s;
}

bool IsLineEnd(char c) {
  return c == '\r' || c == '\n';
}

}  // namespace

IniFile::IniFile(const char* name) {
  name_ = String_Dup(name);
  Parse();
}

IniFile::~IniFile() {
  Clear();
}

void IniFile::Clear() {
  while (sections_) {
    IniSection* next = sections_->next;
    FreeSection(sections_);
    sections_ = next;
  }
  String_Free(name_);
  name_ = nullptr;
  KK_FREE(contents_);
  contents_ = nullptr;
  length_ = 0;
  dirty_ = false;
}

void IniFile::InitFromString(const char* text) {
  InitFromBytes(text ? text : "", text ? static_cast<int32_t>(std::strlen(text)) : 0);
}

void IniFile::InitFromBytes(const char* bytes, int32_t length) {
  Clear();
  contents_ = CopyBytes(bytes, length);
  length_ = length;
  Parse();
}

// ---- parsing ----------------------------------------------------------------

bool IniFile::IsBlankChar(int32_t at) const {
  if (at >= length_) return false;
  switch (contents_[at]) {
    case '\t':
    case '\n':
    case '\r':
    case ' ':
    case '#':
    case ';':
      return true;
    default:
      return false;
  }
}

bool IniFile::SkipBlank() {
  bool passedLine = false;
  while (IsBlankChar(position_)) {
    const char c = contents_[position_];
    if (c == '#' || c == ';') {
      while (position_ < length_ && !IsLineEnd(contents_[position_])) ++position_;
      if (position_ < length_ && contents_[position_] == '\r') ++position_;
      if (position_ < length_ && contents_[position_] == '\n') ++position_;
      ++line_;
      passedLine = true;
      continue;
    }
    if (c == '\n') {
      ++line_;
      passedLine = true;
    }
    ++position_;
  }
  return passedLine;
}

IniSection* IniFile::ReadSection() {
  SkipBlank();
  const char* open = static_cast<const char*>(std::memchr(contents_ + position_, '[', length_ - position_));
  if (!open) {
    position_ = length_;
    return nullptr;
  }
  const int32_t start = static_cast<int32_t>(open - contents_) + 1;
  const char* close = static_cast<const char*>(std::memchr(contents_ + start, ']', length_ - start));
  if (!close) {
    position_ = length_;
    return nullptr;
  }
  const int32_t end = static_cast<int32_t>(close - contents_);
  position_ = end + 1;
  return NewSection(contents_ + start, end - start, nullptr);
}

IniKey* IniFile::ReadKey() {
  SkipBlank();
  if (position_ >= length_ || contents_[position_] == '[') return nullptr;
  const int32_t start = position_;
  const char* equals = static_cast<const char*>(std::memchr(contents_ + start, '=', length_ - start));
  if (!equals) {
    position_ = length_;
    return nullptr;
  }
  int32_t nameEnd = static_cast<int32_t>(equals - contents_);
  position_ = nameEnd + 1;
  while (nameEnd > start && IsBlankChar(nameEnd - 1)) --nameEnd;
  // A value never starts on a later line: such a key is dropped.
  if (SkipBlank()) return nullptr;
  int32_t valueStart = position_, valueEnd;
  const char quote = position_ < length_ ? contents_[position_] : '\0';
  if (quote == '"' || quote == '\'') {
    valueStart = ++position_;
    while (position_ < length_ && contents_[position_] != quote && !IsLineEnd(contents_[position_]))
      ++position_;
    valueEnd = position_;
    if (position_ < length_ && contents_[position_] == quote) {
      while (position_ < length_ && !IsLineEnd(contents_[position_])) ++position_;
    }
  } else {
    while (position_ < length_) {
      const char c = contents_[position_];
      if (IsLineEnd(c) || c == '#' || c == ';') break;
      ++position_;
    }
    valueEnd = position_;
    while (valueEnd > valueStart && (contents_[valueEnd - 1] == ' ' || contents_[valueEnd - 1] == '\t'))
      --valueEnd;
  }
  auto* key = static_cast<IniKey*>(KK_MALLOC(sizeof(IniKey)));
  *key = {nullptr, CopyBytes(contents_ + start, nameEnd - start),
          CopyBytes(contents_ + valueStart, valueEnd - valueStart)};
  return key;
}

void IniFile::Parse() {
  if (!contents_) {
    if (!name_) return;
    int32_t size = 0;
    uint8_t* file = LoadSave_SaveFileExists(name_) ? LoadSave_ReadSaveFile(name_, &size)
                                                   : LoadSave_ReadBundleFile(name_, &size);
    if (!file) return;
    contents_ = reinterpret_cast<char*>(file);
    length_ = size;
  }
  position_ = 0;
  line_ = 0;
  if (length_ > 2 && std::memcmp(contents_, "\xEF\xBB\xBF", 3) == 0) position_ = 3;
  IniSection* current = ReadSection();
  if (current) {
    current->next = sections_;
    sections_ = current;
  }
  while (current && position_ < length_) {
    if (IniKey* key = ReadKey()) {
      key->next = current->keys;
      current->keys = key;
    } else if (position_ < length_ && contents_[position_] == '[') {
      current = ReadSection();
      if (!current) break;
      current->next = sections_;
      sections_ = current;
    }
  }
  KK_FREE(contents_);
  contents_ = nullptr;
  length_ = 0;
}

// ---- lookups and changes -------------------------------------------------------

IniSection* IniFile::FindSection(const char* section) const {
  if (!section) return nullptr;
  for (IniSection* s = sections_; s; s = s->next) {
    if (Same(s->name, section)) return s;
  }
  return nullptr;
}

IniKey* IniFile::Find(const char* section, const char* key) const {
  IniSection* s = FindSection(section);
  if (!s || !key) return nullptr;
  for (IniKey* k = s->keys; k; k = k->next) {
    if (Same(k->name, key)) return k;
  }
  return nullptr;
}

bool IniFile::WriteString(const char* section, const char* key, const char* value) {
  dirty_ = true;
  if (section && Same(section, "SYSTEM_COMMAND")) {
    if (key && value && Same(key, "INI_FILE_FLUSH") && Same(value, "NOW")) KK_FREE(Save());
    return true;
  }
  if (!section || !key) return false;
  if (value && std::strchr(value, '"')) {
    DebugConsole->Output(
        "ini: the value of key %s in section %s holds a double quote and reads back cut there\n", key,
        section);
  }
  IniKey* k = Find(section, key);
  if (!k) {
    IniSection* s = FindSection(section);
    if (!s) s = sections_ = NewSection(section, static_cast<int32_t>(std::strlen(section)), sections_);
    k = static_cast<IniKey*>(KK_MALLOC(sizeof(IniKey)));
    *k = {s->keys, String_Dup(key), nullptr};
    s->keys = k;
  }
  String_Free(k->value);
  k->value = String_Dup(value ? value : "");
  return true;
}

bool IniFile::DeleteKey(const char* section, const char* key) {
  IniSection* s = FindSection(section);
  if (!s || !key) return false;
  for (IniKey** link = &s->keys; *link; link = &(*link)->next) {
    if (!Same((*link)->name, key)) continue;
    IniKey* found = *link;
    *link = found->next;
    found->next = nullptr;
    FreeKeys(found);
    dirty_ = true;
    return true;
  }
  return false;
}

bool IniFile::DeleteSection(const char* section) {
  if (!section) return false;
  for (IniSection** link = &sections_; *link; link = &(*link)->next) {
    if (!Same((*link)->name, section)) continue;
    IniSection* found = *link;
    *link = found->next;
    FreeSection(found);
    dirty_ = true;
    return true;
  }
  return false;
}

char* IniFile::Save() {
  std::string text;
  for (IniSection* s = sections_; s; s = s->next) {
    text.append("[").append(s->name).append("]\r\n");
    for (IniKey* k = s->keys; k; k = k->next)
      text.append(k->name).append("=\"").append(k->value).append("\"\r\n");
  }
  if (dirty_ && name_) {
    LoadSave_WriteFile(name_, text.data(), static_cast<int32_t>(text.size()));
    dirty_ = false;
  }
  return CopyBytes(text.data(), static_cast<int32_t>(text.size()));
}

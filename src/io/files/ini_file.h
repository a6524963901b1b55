#pragma once
// Ini text: sections of key and value texts. Names and values are bytes
// compared exactly. Sections and keys are kept newest first, both as a file
// is parsed and as keys are written, and the text is rendered in that list
// order: a file loaded and written back comes out with its sections, and
// the keys of each section, in reverse order. Duplicates are all kept;
// lookups take the first in list order, the last in the file.
#include <cstdint>

struct IniKey {
  IniKey* next;
  char* name;
  char* value;
};

struct IniSection {
  IniSection* next;
  IniKey* keys;
  char* name;
};

class IniFile {
 public:
  // An empty ini without a name; it is never written.
  IniFile() = default;
  // Parses the file (save area first, then the game's files); a missing
  // file gives an empty ini that keeps the name.
  explicit IniFile(const char* name);
  ~IniFile();
  IniFile(const IniFile&) = delete;
  IniFile& operator=(const IniFile&) = delete;

  // On an empty ini: parses a copy of the text (length bytes; NULs allowed).
  void InitFromString(const char* text);
  void InitFromBytes(const char* bytes, int32_t length);
  // Frees everything, the name included.
  void Clear();

  IniKey* Find(const char* section, const char* key) const;
  IniSection* FindSection(const char* section) const;
  // False for a null section or key. Section "SYSTEM_COMMAND" stores
  // nothing; its key "INI_FILE_FLUSH" with the value "NOW" saves at once.
  bool WriteString(const char* section, const char* key, const char* value);
  bool DeleteKey(const char* section, const char* key);
  bool DeleteSection(const char* section);
  // Renders the text ("[s]" and k="v" lines, each ended by CR LF) and
  // writes it when dirty and named. Returns a memory-manager text the
  // caller frees.
  char* Save();

  const char* Name() const { return name_; }
  IniSection* Sections() const { return sections_; }
  bool Dirty() const { return dirty_; }

 private:
  void Parse();
  bool IsBlankChar(int32_t at) const;
  // Skips blanks and comments; true when a line end or a comment was passed.
  bool SkipBlank();
  IniSection* ReadSection();
  IniKey* ReadKey();

  char* name_ = nullptr;
  IniSection* sections_ = nullptr;
  char* contents_ = nullptr;
  int32_t length_ = 0;
  int32_t position_ = 0;
  int32_t line_ = 0;
  bool dirty_ = false;
};

// The one ini the builtins work on, and the entries compiled scripts call.
IniFile* ScriptIni_Current();
void ScriptIni_Open(const char* name);
void ScriptIni_OpenFromString(const char* text);
double ScriptIni_ReadReal(const char* section, const char* key, double def);
void ScriptIni_WriteReal(const char* section, const char* key, double value);
// Saves and deletes the open ini; its rendered text (memory-manager, the
// caller frees it) or null when none was open.
char* ScriptIni_Close();

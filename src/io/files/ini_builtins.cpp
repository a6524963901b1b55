// The ini_ builtins over the one open ini, and the entries compiled scripts
// call for the same work.
#include <cstdio>
#include <cstdlib>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/errors/error.h"
#include "core/memory/memory_manager.h"
#include "core/values/counted_string.h"
#include "io/files/ini_file.h"
#include "io/files/io_builtins.h"

namespace {

IniFile* g_ini = nullptr;

const char kReadError[] = "Trying to read from undefined INI file";
const char kWriteError[] = "Trying to write to undefined INI file";
const char kChangeError[] = "Trying to change undefined INI file";

// The open ini, or null after the error is reported.
IniFile* Open(const char* error) {
  if (!g_ini) Error_ReportText(error);
  return g_ini;
}

// A stored value as a number: what atof reads of it (0 for no number).
double ValueOf(const IniKey* key) {
  return std::atof(key->value);
}

void WriteReal(IniFile* ini, const char* section, const char* key, double value) {
  char text[256];
  std::snprintf(text, sizeof text, "%f", value);
  ini->WriteString(section, key, text);
}

void F_IniOpen(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc >= 1) ScriptIni_Open(Arg_GetString(args, 0));
}

void F_IniOpenFromString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  ScriptIni_OpenFromString(argc >= 1 ? Arg_GetString(args, 0) : "");
}

void F_IniClose(RValue& result, CInstance*, CInstance*, int, RValue*) {
  char* text = ScriptIni_Close();
  RValue_SetString(&result, text ? text : "");
  KK_FREE(text);
}

void F_IniReadString(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  IniFile* ini = Open(kReadError);
  if (!ini) return;
  if (const IniKey* k = ini->Find(Arg_GetString(args, 0), Arg_GetString(args, 1))) {
    RValue_SetString(&result, k->value);
    return;
  }
  char* text = RValue_ToText(&args[2]);
  RValue_SetString(&result, text);
  String_Free(text);
}

void F_IniReadReal(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  IniFile* ini = Open(kReadError);
  if (!ini) return;
  const IniKey* k = ini->Find(Arg_GetString(args, 0), Arg_GetString(args, 1));
  RValue_AssignReal(&result, k ? ValueOf(k) : Arg_GetReal(args, 2));
}

void F_IniWriteString(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  if (IniFile* ini = Open(kWriteError)) {
    ini->WriteString(Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetString(args, 2));
  }
}

void F_IniWriteReal(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 3) return;
  if (IniFile* ini = Open(kWriteError))
    WriteReal(ini, Arg_GetString(args, 0), Arg_GetString(args, 1), Arg_GetReal(args, 2));
}

void F_IniKeyExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  if (IniFile* ini = Open(kReadError))
    RValue_AssignReal(&result, ini->Find(Arg_GetString(args, 0), Arg_GetString(args, 1)) ? 1 : 0);
}

void F_IniSectionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (IniFile* ini = Open(kReadError))
    RValue_AssignReal(&result, ini->FindSection(Arg_GetString(args, 0)) ? 1 : 0);
}

void F_IniKeyDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 2) return;
  if (IniFile* ini = Open(kChangeError)) ini->DeleteKey(Arg_GetString(args, 0), Arg_GetString(args, 1));
}

void F_IniSectionDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args) {
  if (argc < 1) return;
  if (IniFile* ini = Open(kChangeError)) ini->DeleteSection(Arg_GetString(args, 0));
}

}  // namespace

IniFile* ScriptIni_Current() {
  return g_ini;
}

char* ScriptIni_Close() {
  if (!g_ini) return nullptr;
  char* text = g_ini->Save();
  delete g_ini;
  g_ini = nullptr;
  return text;
}

void ScriptIni_Open(const char* name) {
  if (!name || !*name) return;
  KK_FREE(ScriptIni_Close());
  g_ini = new IniFile(name);
}

void ScriptIni_OpenFromString(const char* text) {
  KK_FREE(ScriptIni_Close());
  g_ini = new IniFile();
  g_ini->InitFromString(text);
}

double ScriptIni_ReadReal(const char* section, const char* key, double def) {
  IniFile* ini = Open(kReadError);
  if (!ini) return def;
  const IniKey* k = ini->Find(section, key);
  return k ? ValueOf(k) : def;
}

void ScriptIni_WriteReal(const char* section, const char* key, double value) {
  if (IniFile* ini = Open(kWriteError)) WriteReal(ini, section, key, value);
}

void IO_RegisterIniBuiltins() {
  Code_Function_Add("ini_open_from_string", F_IniOpenFromString, 1);
  Code_Function_Add("ini_open", F_IniOpen, 1);
  Code_Function_Add("ini_close", F_IniClose, 0);
  Code_Function_Add("ini_read_string", F_IniReadString, 3);
  Code_Function_Add("ini_read_real", F_IniReadReal, 3);
  Code_Function_Add("ini_write_string", F_IniWriteString, 3);
  Code_Function_Add("ini_write_real", F_IniWriteReal, 3);
  Code_Function_Add("ini_key_exists", F_IniKeyExists, 2);
  Code_Function_Add("ini_section_exists", F_IniSectionExists, 1);
  Code_Function_Add("ini_key_delete", F_IniKeyDelete, 2);
  Code_Function_Add("ini_section_delete", F_IniSectionDelete, 1);
}

// The script file Translations: one language file per language read at
// start-up into a map of text keys, the current language chosen from the
// system's language, and T, the lookup every shown text goes through.
//
// Globals: langs (the maps, 0 English, 1 Italian), lang_index (the current
// one) and language (langs[lang_index], the map T reads). A language that
// cannot be read becomes an empty map, so T shows its keys and the game
// goes on.
#include <string>

#include "core/errors/exceptions.h"
#include "game/common/script_constants.h"
#include "game/startup/startup_scripts.h"

TQL_BUILTIN(array_length);
TQL_BUILTIN(ds_map_create);
TQL_BUILTIN(ds_map_exists);
TQL_BUILTIN(ds_map_find_value);
TQL_BUILTIN(file_text_close);
TQL_BUILTIN(file_text_eof);
TQL_BUILTIN(file_text_open_read);
TQL_BUILTIN(file_text_readln);
TQL_BUILTIN(json_decode);
TQL_BUILTIN(os_get_language);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(show_message);
TQL_GLOBAL(langs);
TQL_GLOBAL(lang_index);
TQL_GLOBAL(language);
TQL_GLOBAL(translation_get_default_language);
TQL_GLOBAL(translation_load);
TQL_GLOBAL(translation_init);
TQL_GLOBAL(translation_set_next_lang);
TQL_GLOBAL(translation_set_prev_lang);
TQL_GLOBAL(translation_set);
TQL_GLOBAL(T);

TQL_STRING(kLanguageId, "language_id");
TQL_STRING(kNoLanguageId, "A language does not contain the language_id key");
TQL_STRING(kEmpty, "");
TQL_STRING(kLangSuffix, ".lang");
TQL_STRING(kNewline, "\n");
TQL_STRING(kFileCorrupted, "Language file '");
TQL_STRING(kCorruptedTail, "' is corrupted. Please reinstall the game");
TQL_STRING(kFilesCorrupted, "Language files '");
TQL_STRING(kEnglish, "english");
TQL_STRING(kItaliano, "italiano");
TQL_STRING(kEn, "en");
TQL_STRING(kIt, "it");

using tql::Arg;

namespace {

// langs[index], the index converted as compiled code converts it.
RValue LanguageAt(const RValue& index) {
  return tql::Element(tql::Global(global_langs), RValue_AsInt32(&index));
}

void SetCurrent(const RValue& index) {
  tql::SetGlobal(global_lang_index, index);
  tql::SetGlobal(global_language, LanguageAt(tql::Global(global_lang_index)));
}

double LanguageCount() {
  return tql::CallBuiltinReal(builtin_array_length, {tql::Global(global_langs)});
}

RValue CorruptedMessage(const RValue& head, const RValue& name) {
  return tql::Add(tql::Add(head, name), kCorruptedTail);
}

// Every line of the file, each followed by one more line feed (readln
// keeps its own). A check that reports nothing readable (errors
// suppressed) ends the reading instead of looping on it.
RValue ReadAllLines(const RValue& file) {
  std::string text = kEmpty.text();
  for (;;) {
    const RValue eof = tql::CallBuiltin(builtin_file_text_eof, {file});
    if (eof.Kind() != VALUE_REAL || tql::Truthy(eof)) break;
    const RValue line = tql::CallBuiltin(builtin_file_text_readln, {file});
    const RValue joined = tql::Add(line, kNewline);
    if (joined.Kind() != VALUE_STRING) break;
    text += joined.Text();
  }
  return RValue(text.c_str());
}

}  // namespace

// (name): the decoded map of name + ".lang"; a new empty map, with the
// user told, when the file cannot be read or decodes to -1.
TQL_SCRIPT(tql_Script_translation_load) {
  ScriptFrame frame("tql_Script_translation_load");
  const RValue& name = Arg(argc, args, 0);
  RValue caught;
  Script_TryCatch(
      [&] {
        const RValue file = tql::CallBuiltin(builtin_file_text_open_read, {tql::Add(name, kLangSuffix)});
        const RValue text = ReadAllLines(file);
        tql::CallBuiltin(builtin_file_text_close, {file});
        const RValue decoded = tql::CallBuiltin(builtin_json_decode, {text});
        if (tql::Equals(decoded, RValue(-1))) {
          tql::CallBuiltin(builtin_show_message, {CorruptedMessage(kFileCorrupted, name)});
          tql::AssignValue(result, tql::CallBuiltin(builtin_ds_map_create, {}));
          return;
        }
        tql::AssignValue(result, decoded);
      },
      caught,
      [&] {
        tql::CallBuiltin(builtin_show_debug_message, {caught});
        tql::CallBuiltin(builtin_show_message, {CorruptedMessage(kFilesCorrupted, name)});
        tql::AssignValue(result, tql::CallBuiltin(builtin_ds_map_create, {}));
      });
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_load);

// Both languages, English first; the current one from the system's
// language ("it" Italian, anything else English).
TQL_SCRIPT(tql_Script_translation_init) {
  ScriptFrame frame("tql_Script_translation_init");
  const RValue english = tql::CallScript(tql_Script_translation_load, {kEnglish}, self, other);
  const RValue italiano = tql::CallScript(tql_Script_translation_load, {kItaliano}, self, other);
  tql::SetGlobal(global_langs, tql::NewArray({english, italiano}));
  const RValue code = tql::CallBuiltin(builtin_os_get_language, {});
  double index = 0;
  if (tql::Equals(code, kEn)) {
    index = 0;
  } else if (tql::Equals(code, kIt)) {
    index = 1;
  }
  tql::SetGlobal(global_lang_index, index);
  tql::SetGlobal(global_language, LanguageAt(tql::Global(global_lang_index)));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_init);

// The first language whose "language_id" is the system's code, else 0.
TQL_SCRIPT(tql_Script_translation_get_default_language) {
  ScriptFrame frame("tql_Script_translation_get_default_language");
  const RValue code = tql::CallBuiltin(builtin_os_get_language, {});
  for (int32_t i = 0; tql::Less(i, LanguageCount()); ++i) {
    const RValue map = tql::Element(tql::Global(global_langs), i);
    if (!tql::Truthy(tql::CallBuiltin(builtin_ds_map_exists, {map, kLanguageId}))) {
      tql::CallBuiltin(builtin_show_debug_message, {kNoLanguageId});
      continue;
    }
    if (tql::Equals(tql::CallBuiltin(builtin_ds_map_find_value, {map, kLanguageId}), code)) {
      tql::AssignReal(result, i);
      return result;
    }
  }
  tql::AssignReal(result, 0);
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_get_default_language);

// (index): that language becomes the current one. An index outside langs
// has already been stored when the read of langs raises its error.
TQL_SCRIPT(tql_Script_translation_set) {
  ScriptFrame frame("tql_Script_translation_set");
  SetCurrent(Arg(argc, args, 0));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_set);

TQL_SCRIPT(tql_Script_translation_set_next_lang) {
  ScriptFrame frame("tql_Script_translation_set_next_lang");
  RValue next;
  RValue_ConstructUndefined(&next);
  const RValue step = tql::Add(tql::Global(global_lang_index), RValue(1));
  const RValue count(LanguageCount());
  RValue_Mod(&next, &step, &count);
  SetCurrent(next);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_set_next_lang);

TQL_SCRIPT(tql_Script_translation_set_prev_lang) {
  ScriptFrame frame("tql_Script_translation_set_prev_lang");
  tql::SetGlobal(global_lang_index, tql::Real(tql::Global(global_lang_index)) - 1);
  if (tql::Less(tql::Real(tql::Global(global_lang_index)), 0))
    tql::SetGlobal(global_lang_index, LanguageCount() - 1);
  tql::SetGlobal(global_language, LanguageAt(tql::Global(global_lang_index)));
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_translation_set_prev_lang);

// (key): its text in the current language, or the key itself.
TQL_SCRIPT(tql_Script_T) {
  ScriptFrame frame("tql_Script_T");
  const RValue& key = Arg(argc, args, 0);
  const RValue& map = tql::Global(global_language);
  if (tql::Truthy(tql::CallBuiltin(builtin_ds_map_exists, {map, key}))) {
    tql::AssignValue(result, tql::CallBuiltin(builtin_ds_map_find_value, {map, key}));
  } else {
    tql::AssignValue(result, key);
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_T);

TQL_SCRIPT(tql_GlobalScript_Translations) {
  ScriptFrame frame("tql_GlobalScript_Translations");
  KKObjectBase* global = Object_GlobalObject();
  tql::BindGlobalMethod(global_translation_get_default_language, tql_Script_translation_get_default_language,
                        global);
  tql::BindGlobalMethod(global_translation_load, tql_Script_translation_load, global);
  tql::BindGlobalMethod(global_translation_init, tql_Script_translation_init, global);
  tql::BindGlobalMethod(global_translation_set_next_lang, tql_Script_translation_set_next_lang, global);
  tql::BindGlobalMethod(global_translation_set_prev_lang, tql_Script_translation_set_prev_lang, global);
  tql::BindGlobalMethod(global_translation_set, tql_Script_translation_set, global);
  tql::BindGlobalMethod(global_T, tql_Script_T, global);
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_Translations);

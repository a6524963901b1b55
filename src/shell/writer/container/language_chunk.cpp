#include "shell/writer/container/language_chunk.h"

namespace datafile {

void WriteLANG(DataWriter& w, const LanguageTables& tables) {
  for (const LanguageDef& language : tables.languages)
    if (language.texts.size() != tables.entry_names.size())
      throw WriterError("language '" + language.name + "' does not have one text per entry");
  w.BeginChunk("LANG");
  w.U32(tables.first_word);
  w.U32(static_cast<uint32_t>(tables.languages.size()));
  w.U32(static_cast<uint32_t>(tables.entry_names.size()));
  for (const std::string& name : tables.entry_names) w.String(name);
  for (const LanguageDef& language : tables.languages) {
    w.String(language.name);
    w.String(language.region);
    for (const std::string& text : language.texts) w.String(text);
  }
  w.EndChunk();
}

}  // namespace datafile

#include "shell/writer/container/list_chunks.h"

#include <gtest/gtest.h>

#include "image_builder.h"
#include "shell/writer/container/language_chunk.h"
#include "writer_fixture.h"

namespace {

using datafile::DataWriter;
using testimage::Form;

TEST(ListChunks, GlobAndTqenAreCountedCodeIndices) {
  DataWriter w;
  const int32_t glob[] = {3, 7};
  datafile::WriteGLOB(w, glob);
  datafile::WriteTQEN(w, {});  // a game without game-end scripts still lists 0
  auto expected = Form().Chunk("GLOB").U32(2).I32(3).I32(7).End().Chunk("TQEN").U32(0).End().Done();
  EXPECT_EQ(w.Finish(), expected);
}

TEST(ListChunks, FeatListsTextReferences) {
  DataWriter w = WriterWithStrings({"Audio", "Box2D"});
  const std::string features[] = {"Box2D", "Audio"};
  datafile::WriteFEAT(w, features);
  auto img = Form().Strg({"Audio", "Box2D"});
  img.Chunk("FEAT").U32(2).Str("Box2D").Str("Audio").End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(LanguageChunk, WritesNamesThenOneRecordPerLanguage) {
  DataWriter w =
      WriterWithStrings({"greet", "bye", "en", "GB", "Hello", "Bye", "fr", "FR", "Salut", "Adieu"});
  datafile::LanguageTables tables;
  tables.first_word = 1;
  tables.entry_names = {"greet", "bye"};
  tables.languages = {{"en", "GB", {"Hello", "Bye"}}, {"fr", "FR", {"Salut", "Adieu"}}};
  datafile::WriteLANG(w, tables);

  auto img = Form().Strg({"greet", "bye", "en", "GB", "Hello", "Bye", "fr", "FR", "Salut", "Adieu"});
  img.Chunk("LANG").U32(1).U32(2).U32(2).Str("greet").Str("bye");
  img.Str("en").Str("GB").Str("Hello").Str("Bye");
  img.Str("fr").Str("FR").Str("Salut").Str("Adieu").End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(LanguageChunk, EmptyTablesAndMismatchedTexts) {
  DataWriter w;
  datafile::WriteLANG(w, {});
  EXPECT_EQ(w.Finish(), Form().Chunk("LANG").U32(0).U32(0).U32(0).End().Done());

  DataWriter bad;
  datafile::LanguageTables tables;
  tables.entry_names = {"a", "b"};
  tables.languages = {{"en", "GB", {"only one"}}};
  EXPECT_THROW(datafile::WriteLANG(bad, tables), datafile::WriterError);
}

}  // namespace

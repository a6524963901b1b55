// Reading the language chunk written by the writer.
#include "shell/data/language.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "shell/writer/container/language_chunk.h"
#include "writer_fixture.h"

namespace {

WrittenChunk Write(const datafile::LanguageTables& tables) {
  return WriteOneChunk("LANG", [&](datafile::DataWriter& w) { datafile::WriteLANG(w, tables); });
}

datafile::LanguageTables TwoLanguages() {
  datafile::LanguageTables t;
  t.entry_names = {"door_locked", "door_open"};
  t.languages = {{"English", "GB", {"It is locked.", "It opens."}},
                 {"Deutsch", "DE", {"Verschlossen.", "Offen."}}};
  return t;
}

TEST(Languages, TablesOfEveryLanguageAndTheFirstIsCurrent) {
  WrittenChunk w = Write(TwoLanguages());
  LanguageTables tables;
  std::string error;
  ASSERT_TRUE(LANG_Load(w.image, w.body, w.size, &tables, &error)) << error;
  EXPECT_EQ(tables.current, 0);
  ASSERT_EQ(tables.entryNames.size(), 2u);
  EXPECT_STREQ(tables.entryNames[1], "door_open");
  ASSERT_EQ(tables.languages.size(), 2u);
  EXPECT_STREQ(tables.languages[1].name, "Deutsch");
  EXPECT_STREQ(tables.languages[1].region, "DE");
  EXPECT_STREQ(tables.languages[1].texts[0], "Verschlossen.");
  EXPECT_STREQ(tables.languages[0].texts[1], "It opens.");
}

TEST(Languages, NoLanguagesOrNoEntriesLeaveNoCurrentLanguage) {
  datafile::LanguageTables none;
  datafile::LanguageTables noEntries;
  noEntries.languages = {{"English", "GB", {}}};
  for (const auto& tables : {none, noEntries}) {
    WrittenChunk w = Write(tables);
    LanguageTables read;
    std::string error;
    ASSERT_TRUE(LANG_Load(w.image, w.body, w.size, &read, &error)) << error;
    EXPECT_EQ(read.current, -1);
    EXPECT_TRUE(read.languages.empty());
  }
}

TEST(Languages, DamagedChunksLeaveEmptyTables) {
  WrittenChunk w = Write(TwoLanguages());
  LanguageTables tables;
  std::string error;
  EXPECT_FALSE(LANG_Load(w.image, w.body, w.size - 4, &tables, &error));  // lists past the chunk
  EXPECT_EQ(tables.current, -1);
  std::vector<uint8_t> stray = w.image;
  uint32_t outside = 0x7FFFFFF0u;
  std::memcpy(stray.data() + w.body + 12, &outside, 4);  // the first entry name
  EXPECT_FALSE(LANG_Load(stray, w.body, w.size, &tables, &error));
  EXPECT_TRUE(tables.entryNames.empty());
  uint32_t huge = 0x40000000u;  // a language count whose tables overflow 32 bits
  std::memcpy(stray.data() + w.body + 4, &huge, 4);
  EXPECT_FALSE(LANG_Load(stray, w.body, w.size, &tables, &error));
}

}  // namespace

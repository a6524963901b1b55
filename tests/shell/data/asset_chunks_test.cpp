// SCPT, PATH, TPAG and TXTR: offset lists with empty slots and their entries.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "image_builder.h"
#include "shell/writer/assets/texture_chunks.h"
#include "shell/writer/code/script_chunk.h"
#include "shell/writer/scene/path_chunk.h"
#include "writer_fixture.h"

namespace {

using datafile::DataWriter;
using testimage::Form;

TEST(ScriptChunk, EmptySlotsAndUnnamedScriptsAreZero) {
  DataWriter w = WriterWithStrings({"tql_Script_a"});
  std::vector<std::optional<datafile::ScriptDef>> scripts = {datafile::ScriptDef{"tql_Script_a", 4},
                                                             std::nullopt, datafile::ScriptDef{"", 9}};
  datafile::WriteSCPT(w, scripts);

  auto img = Form().Strg({"tql_Script_a"});
  img.Chunk("SCPT");
  const uint32_t data = img.Here();
  img.U32(3).U32(data + 16).U32(0).U32(data + 24);  // count, three slots
  img.Str("tql_Script_a").I32(4);                   // at data + 16
  img.U32(0).I32(9);                                // at data + 24
  img.End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(PathChunk, WritesEntriesWithTheirPoints) {
  DataWriter w = WriterWithStrings({"p", "q"});
  datafile::PathDef p{"p", 1, true, 8, {{1.5f, -2.0f, 100.0f}, {3.0f, 4.0f, 50.0f}}};
  datafile::PathDef q{"q", 0, false, 4, {}};
  std::vector<std::optional<datafile::PathDef>> paths = {std::nullopt, p, q};
  datafile::WritePATH(w, paths);

  auto img = Form().Strg({"p", "q"});
  img.Chunk("PATH");
  const uint32_t data = img.Here();
  img.U32(3).U32(0).U32(data + 16).U32(data + 60);
  img.Str("p").I32(1).I32(1).I32(8).I32(2);  // data + 16: 20 bytes, then 2 x 12
  img.F32(1.5f).F32(-2.0f).F32(100.0f).F32(3.0f).F32(4.0f).F32(50.0f);
  img.Str("q").I32(0).I32(0).I32(4).I32(0);  // data + 60: no points
  img.End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(PathChunk, NoPathsIsACountOfZero) {
  DataWriter w;
  datafile::WritePATH(w, {});
  EXPECT_EQ(w.Finish(), Form().Chunk("PATH").U32(0).End().Done());
}

TEST(TextureChunks, PageEntriesThenPagesWithTheirImages) {
  DataWriter w;
  datafile::TexturePageEntry a{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1};
  datafile::TexturePageEntry b{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const datafile::TexturePageEntry entries[] = {a, b};
  auto labels = datafile::WriteTPAG(w, entries);
  const datafile::TextureDef pages[] = {
      {1, 0, 64, 32, 0, {}},  // not in the file: data offset 0, size 0
      {0, 3, 16, 16, 2, {0xAA, 0xBB, 0xCC}},
  };
  datafile::WriteTXTR(w, pages);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(w.LabelOffset(labels[0]), 28u);

  auto img = Form();
  img.Chunk("TPAG").U32(2).U32(28).U32(50);  // data at 16; entries start word-aligned at 28
  img.U16(1).U16(2).U16(3).U16(4).U16(5).U16(6).U16(7).U16(8).U16(9).U16(10).U16(1);
  img.U16(0xFFFF).Zeros(20);
  img.End();                                  // ends at 72
  img.Chunk("TXTR").U32(2).U32(92).U32(120);  // data at 80
  img.U32(1).I32(0).I32(0).I32(64).I32(32).I32(0).U32(0);
  img.U32(0).I32(3).I32(3).I32(16).I32(16).I32(2).U32(148);
  img.U8(0xAA).U8(0xBB).U8(0xCC).End();
  EXPECT_EQ(w.Finish(), img.Done());
}

TEST(TextureChunks, PageEntriesAreAlignedAfterAnOddChunk) {
  DataWriter w;
  w.BeginChunk("ODD_");
  w.U8(1);
  w.EndChunk();  // 17 bytes so far
  const datafile::TexturePageEntry entries[] = {{}};
  auto labels = datafile::WriteTPAG(w, entries);
  // TPAG data at 25: count, one offset, then padding up to 36.
  EXPECT_EQ(w.LabelOffset(labels[0]), 36u);
  EXPECT_EQ(w.Finish().size(), 58u);
}

}  // namespace

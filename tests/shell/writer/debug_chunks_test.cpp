#include "shell/writer/code/debug_chunks.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "image_builder.h"
#include "writer_fixture.h"

namespace {

using datafile::CodeDebugDef;
using datafile::DataWriter;
using testimage::Form;

TEST(DebugChunks, WritesPositionTablesAndSourcesPerCodeEntry) {
  DataWriter w = WriterWithStrings({"inst_a", "s"});  // ends at 45
  std::vector<std::optional<CodeDebugDef>> debug = {
      CodeDebugDef{{{0, 0}, {8, 4}}, "x=1\n"},
      std::nullopt,  // no debug information: offset 0
      CodeDebugDef{{}, ""},
  };
  datafile::WriteDBGI(w, debug);
  const std::string names[] = {"inst_a"};
  datafile::WriteINST(w, names);
  const std::string scripts[] = {"s"};
  datafile::WriteDebugSCPT(w, scripts);

  auto img = Form().Strg({"inst_a", "s"});
  ASSERT_EQ(img.Here(), 45u);
  img.Chunk("DBGI").U32(3).U32(0).U32(1).U32(2);              // data at 53
  img.U32(3).U32(88).U32(0).U32(116).Zeros(3);                // record 0 at 88
  img.U32(4).I32(0).I32(0).I32(8).I32(4).Tag("x=1\n").U8(0);  // ends at 113
  img.Zeros(3).U32(0).U8(0);                                  // record 2 at 116
  img.End();
  img.Chunk("INST").U32(1).Str("inst_a").End();
  img.Chunk("SCPT").U32(1).Str("s").End();
  auto written = w.Finish();
  auto expected = img.Done();
  EXPECT_EQ(written, expected) << testimage::FirstDifference(written, expected);
}

TEST(DebugChunks, RefusesUnsortedPositions) {
  DataWriter w;
  std::vector<std::optional<CodeDebugDef>> debug = {CodeDebugDef{{{8, 0}, {4, 1}}, ""}};
  EXPECT_THROW(datafile::WriteDBGI(w, debug), datafile::WriterError);
}

}  // namespace

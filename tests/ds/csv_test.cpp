// load_csv: line ends, quoting, widths, files and bad input.
#include "ds/formats/csv.h"

#include <string>
#include <vector>

#include "core/memory/memory_manager.h"
#include "ds/collections/ds_grid.h"
#include "ds_env.h"

namespace {

class Csv : public DsTest {
 protected:
  void SetUp() override {
    DsTest::SetUp();
    DsTest_RegisterBuiltins();
  }
  // The grid the text makes, rows of cells as text ("0" for a cell no field
  // reached); empty when the load gave -1.
  static std::vector<std::vector<std::string>> Load(const std::string& text) {
    std::string copy = text;  // split in place, with a NUL after it as a file read gives
    int32_t index = CSV_LoadText(copy.data(), static_cast<int32_t>(text.size()));
    return Cells(index);
  }
  static std::vector<std::vector<std::string>> Cells(int32_t index) {
    std::vector<std::vector<std::string>> rows;
    CDS_Grid* grid = DsTable_Grids().At(index);
    if (!grid) return rows;
    for (int32_t y = 0; y < grid->Height(); ++y) {
      rows.emplace_back();
      for (int32_t x = 0; x < grid->Width(); ++x) {
        const RValue* cell = grid->Get(x, y);
        rows.back().push_back(cell->Kind() == VALUE_STRING ? cell->Text() : std::to_string(int(cell->real)));
      }
    }
    return rows;
  }
  using Rows = std::vector<std::vector<std::string>>;
};

TEST_F(Csv, LinesFieldsAndQuotes) {
  struct Case {
    const char* what;
    std::string text;
    Rows rows;
  };
  const Case cases[] = {
      {"width from the first line",
       "a,b,c\n1,2\nx,y,z,w",
       {{"a", "b", "c"}, {"1", "2", "0"}, {"x", "y", "z"}}},
      {"CR LF, LF and CR", "a\r\nb\nc\rd", {{"a"}, {"b"}, {"c"}, {"d"}}},
      {"blank lines make no rows", "\n\r\n\na\r\r\n\n\nb\n\n", {{"a"}, {"b"}}},
      {"doubled quotes and commas inside", "\"say \"\"hi\"\", then go\",2", {{"say \"hi\", then go", "2"}}},
      {"a quoted field spanning lines", "\"one\r\ntwo\",x\ny,z", {{"one\r\ntwo", "x"}, {"y", "z"}}},
      {"a quote in the middle of a field", "ab\"c,d\"e,f", {{"abc,de", "f"}}},
      {"spaces are kept", " a , b ", {{" a ", " b "}}},
      {"empty fields", ",,\n,", {{"", "", ""}, {"", "", "0"}}},
      {"an empty quoted field", "\"\",b", {{"", "b"}}},
      {"an unclosed quote runs to the end", "a,\"b\nc,d", {{"a", "b\nc,d"}}},
      {"runs of quotes", "\"\"\"\"\"\",\"\"\"\n\"\"\"\"", {{"\"\"", "\"\n\"\""}}},
      {"a NUL ends the text", std::string("a,b\nc\0d\ne", 9), {{"a", "b"}, {"c", "0"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Load(c.text), c.rows) << c.what;

  for (const char* none : {"", "\n", "\r\n\r\n", "\r\r\n\n"})
    EXPECT_TRUE(Load(none).empty()) << '"' << none << '"';
  EXPECT_EQ(CSV_LoadText(nullptr, 0), -1);
}

TEST_F(Csv, AWideLine) {
  std::string line;
  for (int i = 0; i < 100000; ++i) line += i ? ",f" : "f";
  Rows rows = Load(line + "\nlast");
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].size(), 100000u);
  EXPECT_EQ(rows[0][99999], "f");
  EXPECT_EQ(rows[1][0], "last");
  EXPECT_EQ(rows[1][1], "0");
}

TEST_F(Csv, SplitLinesPointsIntoTheText) {
  char text[] = "a,\"x\ny\"\r\nb";
  int32_t lines = CSV_ScanLines(text, sizeof text - 1, nullptr);
  ASSERT_EQ(lines, 2);
  char** starts = CSV_SplitLines(text, lines, sizeof text - 1);
  ASSERT_NE(starts, nullptr);
  EXPECT_STREQ(starts[0], "a,\"x\ny\"");
  EXPECT_STREQ(starts[1], "b");
  KK_FREE(starts);
  EXPECT_EQ(CSV_SplitLines(text, 0, 3), nullptr);
}

TEST_F(Csv, LoadCsvBuiltin) {
  TempSaveArea files;
  files.Write("t.csv", "name,score\r\n\"Smith, J\",10\n\nlast,\"1\"\"2\"\r");
  RValue index = CallBuiltin("load_csv", {Str("t.csv")});
  ASSERT_EQ(index.Kind(), VALUE_REAL);
  EXPECT_EQ(Cells(static_cast<int32_t>(index.real)),
            (Rows{{"name", "score"}, {"Smith, J", "10"}, {"last", "1\"2"}}));
  EXPECT_EQ(CallBuiltin("load_csv", {Str("missing.csv")}).real, -1);
  files.Write("empty.csv", "");
  EXPECT_EQ(CallBuiltin("load_csv", {Str("empty.csv")}).real, -1);
  EXPECT_EQ(ErrorOf([] { CallBuiltin("load_csv", {Real(3)}); }), "load_csv - parameter should be a filename");

  CDS_Grid* grid = DsTable_Grids().At(static_cast<int32_t>(index.real));
  Grid_SetCellString(grid, 5, 0, "x");
  Grid_SetCellString(grid, 0, 0, nullptr);
  Grid_SetCellString(nullptr, 0, 0, "x");
  EXPECT_STREQ(grid->Get(0, 0)->Text(), "name");
}

}  // namespace

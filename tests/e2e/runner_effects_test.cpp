// Whole runs on data files with layer effect descriptions: the FEDS chunk
// is read, the effects manager starts with the game, and a description that
// does not parse fails the load with a clear message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runner_process.h"
#include "shell/writer/assets/effects_chunk.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/container/header_chunk.h"

namespace {

std::vector<uint8_t> GameWithEffects(const std::string& json) {
  datafile::DataWriter w;
  datafile::HeaderDef header;
  header.game_name = "effects";
  header.version = 17;
  datafile::WriteGEN8(w, header);
  const std::vector<datafile::EffectDef> effects = {{"_filter_glow", json}};
  datafile::WriteFEDS(w, effects);
  return w.Finish();
}

TEST(RunnerEffects, ReadsTheDescriptionsAndStartsTheManager) {
  RunnerRun run = Runner_RunGame(GameWithEffects(R"({"name": "_filter_glow", "type": "filter"})"));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.find("FEDS: no reader"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Process Chunk: FEDS"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("Done g_EffectsManager.Init()"), std::string::npos) << run.output;
}

TEST(RunnerEffects, ADescriptionThatDoesNotParseFailsTheLoad) {
  RunnerRun run = Runner_RunGame(GameWithEffects(R"({"name": )"));
  EXPECT_EQ(run.status, 1) << run.output;
  EXPECT_NE(run.output.find("Damaged chunk FEDS: JSON parse error"), std::string::npos) << run.output;
}

}  // namespace

#pragma once
// Pieces the whole-run tests write their games from and read their saved
// screens with.
#include <cstdint>
#include <string>
#include <vector>

#include "shell/writer/assets/page_packer.h"
#include "shell/writer/code/bytecode_asm.h"
#include "shell/writer/code/code_chunks.h"
#include "shell/writer/container/data_writer.h"
#include "shell/writer/scene/room_chunk.h"

// Pushes v as an integer value.
datafile::Asm& Runner_Int(datafile::Asm& a, int16_t v);
// show_debug_message(text): the runs' tests read what the game says there.
datafile::Asm& Runner_Say(datafile::Asm& a, const char* text);
// An instance layer holding the instances of those ids.
datafile::LayerDef Runner_InstanceLayer(const char* name, int32_t id, int32_t depth,
                                        std::vector<int32_t> instances);
// The code as the CODE chunk, with the VARI and FUNC chunks its references
// make (no counted variables, no local tables).
void Runner_WriteCode(datafile::DataWriter& w, const std::vector<datafile::CodeEntryDef>& code,
                      uint8_t version);
// The packed pages as the TXTR chunk, each page in the runner's own format.
void Runner_WriteTextures(datafile::DataWriter& w, const datafile::PackedPages& packed);
// The first file of that name somewhere below folder ("" when none): the
// saved screens sit in the game's save area below the data home.
std::string Runner_FindFile(const std::string& folder, const std::string& name);
struct RunnerRun;
// Runs the game written as data.win with the data home in a fresh folder
// (*home), where its saved files land.
RunnerRun Runner_RunWithHome(const std::vector<uint8_t>& game, std::string* home);

// The rollback builtins and the six read-only rollback variables.
#include <string>

#include "core/code/builtin_args.h"
#include "core/code/builtin_table.h"
#include "core/code/builtin_variables.h"
#include "core/errors/error.h"
#include "core/objects/object_base.h"
#include "core/values/conversions.h"
#include "rollback/rollback_game.h"
#include "world/instance.h"
#include "world/variables/global_variables.h"

namespace {

#define ROLLBACK_BUILTIN(name)                                                             \
  void name([[maybe_unused]] RValue& result, [[maybe_unused]] CInstance* self, CInstance*, \
            [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

RollbackState& S() {
  return Rollback_State();
}

void BeforeCreation(const char* name) {
  if (S().sessionCreated)
    Error_Report("%s must be called before rollback_create_game and rollback_join_game.", name);
}

// The prefs of a value; too large a value is refused and the old stay.
PrefsRecord Serialize(const char* builtin, const RValue* value) {
  PrefsRecord record;
  int32_t needed = 0;
  if (!Rollback_SerializePrefs(value, &record, &needed))
    Error_Report("%s: player preferences need %d bytes, more than the %d allowed.", builtin, needed,
                 kRollbackPrefsBytes);
  return record;
}

// The player an input or info read is for: the argument, else the calling
// instance's player_id.
int32_t PlayerOf(CInstance* self, int argc, RValue* args, const char* builtin) {
  if (argc > 0) return Arg_GetInt32(args, 0);
  RValue* id = self ? KKObjectBase_FindVarRefByName(self, "player_id") : nullptr;
  if (!id || (id->kind & RVALUE_KIND_MASK) == VALUE_UNSET)
    Error_Report("Could not find player_id on this instance, you need to pass it in to %s().", builtin);
  return RValue_AsInt32(id);
}

bool MultiplayerBeforeAssigned() {
  return S().sessionType == ROLLBACK_MULTIPLAYER && !S().serverAssigned;
}

ROLLBACK_BUILTIN(F_RollbackUseManualStart) {
  BeforeCreation("rollback_use_manual_start");
  S().manualStart = true;
}

ROLLBACK_BUILTIN(F_RollbackUseLateJoin) {
  BeforeCreation("rollback_use_late_join");
  S().useLateJoin = true;
}

ROLLBACK_BUILTIN(F_RollbackChat) {
  if (MultiplayerBeforeAssigned())
    Error_Report(
        "Could not call rollback_chat before fully connected to the game. Try waiting for the "
        "rollback_game_info "
        "event.");
  if (argc > 0) (void)Arg_GetString(args, 0);
  if (argc > 1) (void)Arg_GetInt32(args, 1);
}

ROLLBACK_BUILTIN(F_RollbackUsePlayerPrefs) {
  BeforeCreation("rollback_use_player_prefs");
  PrefsRecord record;
  if (argc > 0) record = Serialize("rollback_use_player_prefs", &args[0]);
  S().usePlayerPrefs = true;
  if (argc > 0) S().localPrefs = record;
}

ROLLBACK_BUILTIN(F_RollbackSetPlayerPrefs) {
  if (!S().usePlayerPrefs)
    Error_Report("rollback_use_player_prefs must be called before rollback_set_player_prefs.");
  if (S().gameRunning) Error_Report("rollback_set_player_prefs has to be called before rollback_start_game.");
  RValue undefined;
  RValue_ConstructUndefined(&undefined);
  const PrefsRecord record = Serialize("rollback_set_player_prefs", argc > 0 ? &args[0] : &undefined);
  if (!S().session || MultiplayerBeforeAssigned()) {
    S().localPrefs = record;
    return;
  }
  if (S().session->SetLocalPrefs(record.data, record.size) != SESSION_OK)
    Error_Report("rollback_set_player_prefs failed to set the preferences.");
}

ROLLBACK_BUILTIN(F_RollbackGetPlayerPrefs) {
  if (!S().usePlayerPrefs)
    Error_Report("rollback_use_player_prefs must be called before rollback_get_player_prefs.");
  const int32_t player = argc > 0 ? Arg_GetInt32(args, 0) : S().localPlayerId;
  if (MultiplayerBeforeAssigned() && player == S().localPlayerId && S().localPrefs.valid) {
    Rollback_DeserializePrefs(S().localPrefs, &result);
    return;
  }
  auto it = S().playerPrefs.find(player);
  if (it != S().playerPrefs.end() && it->second.valid) Rollback_DeserializePrefs(it->second, &result);
}

ROLLBACK_BUILTIN(F_RollbackDefinePlayer) {
  const int32_t object = argc > 0 ? Arg_GetInt32(args, 0) : -1;
  if (S().sessionCreated && object != S().playerObject)
    Error_Report("rollback_define_player must be called before rollback_create_game and rollback_join_game.");
  if (argc > 1 && (args[1].kind & RVALUE_KIND_MASK) == VALUE_STRING)
    S().playerLayerName = Arg_GetString(args, 1);
  S().playerObject = object;
}

ROLLBACK_BUILTIN(F_RollbackDefineInput) {
  BeforeCreation("rollback_define_input");
  if (argc > 0 && (args[0].kind & RVALUE_KIND_MASK) == VALUE_OBJECT && args[0].obj)
    Rollback_DefineInput(args[0].obj);
}

ROLLBACK_BUILTIN(F_RollbackDefineMockInput) {
  BeforeCreation("rollback_define_mock_input");
  if (argc > 1 && (args[1].kind & RVALUE_KIND_MASK) == VALUE_OBJECT && args[1].obj)
    Rollback_DefineMockInput(Arg_GetInt32(args, 0), args[1].obj);
}

ROLLBACK_BUILTIN(F_RollbackDefineInputFrameDelay) {
  S().frameDelay = argc > 0 ? Arg_GetInt32(args, 0) : 0;
  if (S().session) S().session->SetFrameDelay(S().frameDelay);
}

ROLLBACK_BUILTIN(F_RollbackDefineExtraNetworkLatency) {
  S().extraLatency = argc > 0 ? Arg_GetInt32(args, 0) : 0;
  if (S().session) S().session->SetExtraNetworkLatency(S().extraLatency);
}

ROLLBACK_BUILTIN(F_RollbackCreateGame) {
  // The optional third argument is read as a text and not used.
  if (argc > 2) (void)Arg_GetString(args, 2);
  Rollback_CreateGame(self, argc, args);
}

ROLLBACK_BUILTIN(F_RollbackJoinGame) {
  RValue_AssignBool(&result, Rollback_JoinGame());
}

ROLLBACK_BUILTIN(F_RollbackStartGame) {
  if (S().session && !S().gameRunning) S().session->StartGame();
}

ROLLBACK_BUILTIN(F_RollbackLeaveGame) {
  Rollback_LeaveGame();
}

ROLLBACK_BUILTIN(F_RollbackGetInput) {
  if (!S().gameRunning)
    Error_Report("Do not read player input before the game has started. Call to rollback_get_input().");
  const int32_t player = PlayerOf(self, argc, args, "rollback_get_input");
  Rollback_GetInput(&result, player, S().sessionType == ROLLBACK_SYNC_TEST);
}

ROLLBACK_BUILTIN(F_RollbackGetInfo) {
  if (!S().gameRunning)
    Error_Report("Do not read player info before the game has started. Call to rollback_get_info().");
  Rollback_GetPlayerInfo(&result, PlayerOf(self, argc, args, "rollback_get_info"));
}

ROLLBACK_BUILTIN(F_RollbackUseRandomInput) {
  S().randomInput = argc > 0 && Arg_GetBool(args, 0);
  if (S().session) S().session->SetRandomInput(S().randomInput);
}

ROLLBACK_BUILTIN(F_RollbackDisplayEvents) {
  S().displayEvents = argc > 0 ? Arg_GetBool(args, 0) : true;
}

// Only clears the game's rerun request: nothing here sets it.
ROLLBACK_BUILTIN(F_RollbackSyncOnFrame) {
  if (!S().session) {
    RValue_AssignBool(&result, false);
    return;
  }
  const int32_t code = S().session->MarkSyncFrame(0);
  S().rerunRequested = false;
  RValue_AssignBool(&result, code == SESSION_OK);
}

bool GetCurrentFrame(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromInt64(out, S().currentFrame);
  return true;
}

bool GetConfirmedFrame(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromInt64(out, S().session ? S().session->GetConfirmedFrame() : -1);
  return true;
}

bool GetEventId(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromInt64(out, S().eventId);
  return true;
}

bool GetEventParam(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  if (S().eventParam)
    RValue_SetObject(out, S().eventParam);
  else
    RValue_ConstructUndefined(out);
  return true;
}

bool GetGameRunning(CInstance*, int32_t, RValue* out) {
  RValue_Free(out);
  RValue_ConstructFromBool(out, S().gameRunning);
  return true;
}

bool GetApiServer(CInstance*, int32_t, RValue* out) {
  std::string server = "https://";
  const std::string given = Rollback_GetLaunchParameter("api_env");
  server += given.empty() ? S().apiEnvironment : given;
  RValue_Free(out);
  RValue_InitString(out, server.c_str());
  return true;
}

}  // namespace

void Rollback_RegisterBuiltins() {
  Code_Function_Add("rollback_use_manual_start", F_RollbackUseManualStart, 0);
  Code_Function_Add("rollback_use_late_join", F_RollbackUseLateJoin, 0);
  Code_Function_Add("rollback_chat", F_RollbackChat, 2);
  Code_Function_Add("rollback_use_player_prefs", F_RollbackUsePlayerPrefs, 1);
  Code_Function_Add("rollback_set_player_prefs", F_RollbackSetPlayerPrefs, 1);
  Code_Function_Add("rollback_get_player_prefs", F_RollbackGetPlayerPrefs, 1);
  Code_Function_Add("rollback_define_player", F_RollbackDefinePlayer, 1);
  Code_Function_Add("rollback_define_input", F_RollbackDefineInput, 1);
  Code_Function_Add("rollback_define_mock_input", F_RollbackDefineMockInput, 1);
  Code_Function_Add("rollback_define_input_frame_delay", F_RollbackDefineInputFrameDelay, 1);
  Code_Function_Add("rollback_define_extra_network_latency", F_RollbackDefineExtraNetworkLatency, 1);
  Code_Function_Add("rollback_create_game", F_RollbackCreateGame, 1);
  Code_Function_Add("rollback_join_game", F_RollbackJoinGame, 1);
  Code_Function_Add("rollback_start_game", F_RollbackStartGame, 1);
  Code_Function_Add("rollback_leave_game", F_RollbackLeaveGame, 1);
  Code_Function_Add("rollback_get_input", F_RollbackGetInput, 1);
  Code_Function_Add("rollback_get_info", F_RollbackGetInfo, 1);
  Code_Function_Add("rollback_use_random_input", F_RollbackUseRandomInput, 1);
  Code_Function_Add("rollback_display_events", F_RollbackDisplayEvents, 1);
  Code_Function_Add("rollback_sync_on_frame", F_RollbackSyncOnFrame, 1);
}

void Rollback_RegisterVariables() {
  Variable_BuiltIn_Replace("rollback_current_frame", GetCurrentFrame, nullptr);
  Variable_BuiltIn_Replace("rollback_confirmed_frame", GetConfirmedFrame, nullptr);
  Variable_BuiltIn_Replace("rollback_event_id", GetEventId, nullptr);
  Variable_BuiltIn_Replace("rollback_event_param", GetEventParam, nullptr);
  Variable_BuiltIn_Replace("rollback_game_running", GetGameRunning, nullptr);
  Variable_BuiltIn_Replace("rollback_api_server", GetApiServer, nullptr);
}

// Compiled in a batch with other files: the macros end here.
#undef ROLLBACK_BUILTIN

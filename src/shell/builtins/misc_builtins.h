#pragma once
// The assorted builtin group ("Misc.."): events on request, debug output and
// overlay switches, debug_event, the collector controls, game speed, alarms,
// the variable and struct builtins, with the calendar helper.
#include <cstdint>

#include "core/values/value.h"
// The overlay's switches, scale and alpha (DebugOverlayFlags ...).
#include "debug/debug_overlay.h"

struct KKObjectBase;

// Registers the whole group in its fixed order.
void Misc_RegisterBuiltins();

// The variable and struct builtins (their place in the group's order).
void VariableBuiltins_Register();
// Whether the object, or a prototype of it, has the named variable (for an
// instance: a read of it succeeds and is set).
bool Variable_ExistsInObject(KKObjectBase* object, const char* name);

// The debug builtins: messages, overlay switches and debug_event.
void DebugBuiltins_Register();

// Writes a value's text on the output console (texts over 1024 characters
// in pieces of 1023) and queues it for the debugger.
void ShowDebug_OutputValue(const RValue* value);

// Texts for the remote debugger's message queue; queued only for new-format
// games whose header allows the debugger.
bool Misc_DebuggerMessagesEnabled();
void Misc_QueueDebuggerMessage(const char* text);
// debug_event's census of the runner's resource tables. Each row answers
// (live entries, highest live index or -1, allocated length); a row that
// answers false (the instances', without a room) is left out.
struct ResourceCensusRow {
  const char* prefix;  // member name prefix ("list", "map" ...)
  const char* label;   // printed line ("DS Lists: %d\n")
  bool countOnly;      // only "<prefix>Count" is a member
  bool (*count)(int32_t* live, int32_t* maxIndex, int32_t* allocated);
};
// The rows in their fixed order.
const ResourceCensusRow* DebugEvent_CensusRows(int32_t* rowCount);

// The date builtins (their place in the group's order).
void Date_RegisterBuiltins();

// Seconds from the start of the year to the given moment (month 1 =
// January); 0 for a negative year.
int64_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second);

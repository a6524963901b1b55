#pragma once
// The internal builtins with more than a few lines each (construction,
// instanceof, the unhandled-exception handler, static chains).
#include "core/code/builtin_table.h"

void InternalBuiltin_NewTQLObject(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void InternalBuiltin_New(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void InternalBuiltin_InstanceOf(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
void InternalBuiltin_UnhandledHandler(RValue& result, CInstance* self, CInstance* other, int argc,
                                      RValue* args);
void InternalBuiltin_CopyStatic(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args);
// The "@@typeof@@" name of a value's kind.
const char* InternalBuiltin_TypeName(const RValue* v);

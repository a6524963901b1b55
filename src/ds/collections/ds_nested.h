#pragma once
// Destruction of the maps and lists that a stored value marks as nested.
// One destroy operation (the outermost clear or destroy with everything it
// triggers) visits each structure at most once: the structure it starts
// from and every structure reached through a mark are stamped with the
// operation's stamp before their contents go, and a mark leading to a
// structure already stamped (a repeated mark, a cycle) is skipped.
#include <cstdint>

#include "core/values/value.h"

// Opens (or joins, when one is running) a destroy operation.
class DsNestedScope {
 public:
  DsNestedScope();
  ~DsNestedScope();
  DsNestedScope(const DsNestedScope&) = delete;
  DsNestedScope& operator=(const DsNestedScope&) = delete;
  uint32_t stamp;
};

// Destroys the structure value marks (a map when it carries the map mark,
// else a list when it carries the list mark) unless it is free, out of
// range or visited in this operation.
void DsNested_DestroyMarked(const RValue* value, uint32_t stamp);

#pragma once
// Arrays, structs and method values for the value and call tests, made by
// the object model as scripts make them.
#include <string>
#include <vector>

#include "core/objects/object_base.h"
#include "core/values/value.h"

// A new array holding copies of items.
RValue ArrayOf(const std::vector<RValue>& items);
// Element i of an array value (the array's own slot).
RValue* ElementOf(RValue& array, int32_t i);
// A struct whose "toString" method returns prefix followed by the text of
// its member "inner" (when it has one); with no prefix, a plain struct.
RValue StructPrinting(const char* prefix = nullptr);
void SetMember(RValue& object, const char* name, const RValue& value);
// A method value of a compiled function that does nothing.
RValue AnyMethod();

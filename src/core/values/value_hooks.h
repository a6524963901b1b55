#pragma once
// What the value layer needs of the collector and of the object model
// (arrays, structs, method objects). Those install their operations here at
// start-up; until they do, the defaults treat every array as empty and every
// object as a plain struct, and record no write barrier.
#include <cstdint>

#include "core/values/value.h"

struct ValueObjectHooks {
  // A counted copy of an array (kind 2) or object (kind 6) value was made:
  // records the new reference against the innermost temporary root.
  void (*referenceCopied)(const RValue* src) = nullptr;
  // The object's object kind (3 is a method object).
  int (*objectKind)(const KKObjectBase* object) = nullptr;
  // Array length and element read as Array_Access reads it (out is unset on
  // entry; the caller releases it).
  int (*arrayLength)(const RValueArray* array) = nullptr;
  void (*arrayGet)(RValueArray* array, int index, RValue* out) = nullptr;
  // A new array value of the given length, and the storage of its element i
  // (raw slot, unset), for reading saved arrays.
  void (*arrayCreate)(RValue* out, int length) = nullptr;
  RValue* (*arraySlot)(RValueArray* array, int index) = nullptr;
  // The identity of an array for hashing (its items pointer).
  const void* (*arrayItems)(const RValueArray* array) = nullptr;
  // Reads the object's "toString" member and, when callable, calls it with
  // the object as self; result receives what it returned (unset otherwise).
  void (*objectToString)(KKObjectBase* object, RValue* result) = nullptr;
};

ValueObjectHooks& Value_Hooks();

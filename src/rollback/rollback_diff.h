#pragma once
// The sync-test report: two frame states decoded into detached instances and
// every field, variable, element, member and curve value that differs
// printed on the debug console, orig first.
#include <cstdint>
#include <string>
#include <unordered_set>

#include "core/objects/member_map.h"
#include "core/values/value.h"

class CInstance;
class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;
struct RValueArray;

class RollbackStateDiff {
 public:
  void Run(const uint8_t* orig, int32_t origSize, const uint8_t* rollback, int32_t rollbackSize);

  void CompareInstances(int32_t index, CInstance* orig, CInstance* rollback);
  void CompareStrings(int32_t index, const char* object, const std::string& path, const char* a,
                      const char* b);
  void CompareInts(int32_t index, const char* object, const std::string& path, int32_t a, int32_t b);
  void CompareUnsigned(int32_t index, const char* object, const std::string& path, uint32_t a, uint32_t b);
  void CompareFloats(int32_t index, const char* object, const std::string& path, double a, double b);
  void CompareWords(int32_t index, const char* object, const std::string& path, int64_t a, int64_t b);
  void CompareValues(int32_t index, const char* object, const std::string& path, const RValue* a,
                     const RValue* b);
  void CompareArrays(int32_t index, const char* object, const std::string& path, RValueArray* a,
                     RValueArray* b);
  void CompareVariableMaps(int32_t index, const char* object, const std::string& path, MemberMap* a,
                           MemberMap* b);
  void CompareObjects(int32_t index, const char* object, const std::string& path, const RValue* a,
                      const RValue* b);
  void CompareCurves(int32_t index, const char* object, const std::string& path, CAnimCurve* a,
                     CAnimCurve* b);
  void CompareCurveChannels(int32_t index, const char* object, const std::string& path, CAnimCurveChannel* a,
                            CAnimCurveChannel* b);
  void CompareCurvePoints(int32_t index, const char* object, const std::string& path, CCurvePoint* a,
                          CCurvePoint* b);

  // Every value compared so far, from either state.
  std::unordered_set<const void*> seen;
};

#include "game/rig/rig_node.h"

#include "game/common/script_struct.h"
#include "game/math/math_values.h"

TQL_BUILTIN(array_create);
TQL_BUILTIN(ds_list_find_value);
TQL_BUILTIN(ds_list_size);
TQL_BUILTIN(show_debug_message);
TQL_BUILTIN(string);
TQL_GLOBAL(nodeList);
TQL_GLOBAL(bindMap);
TQL_GLOBAL(boneNum);
TQL_GLOBAL(nodeNum);

namespace rig {

namespace {

const CompiledCodeRef& MemberRef(Member member) {
  switch (member) {
    case kNodeList:
      return global_nodeList;
    case kBindMap:
      return global_bindMap;
    case kBoneNum:
      return global_boneNum;
    case kNodeNum:
      break;
  }
  return global_nodeNum;
}

}  // namespace

RValue Get(CInstance* self, Member member) {
  return tql::SelfMember(self, MemberRef(member));
}

void Set(CInstance* self, Member member, const RValue& value) {
  tql::SetSelfMember(self, MemberRef(member), value);
}

void Set(CInstance* self, Member member, double value) {
  Set(self, member, RValue(value));
}

RValue Node(CInstance* self, const RValue& index) {
  return tql::CallBuiltin(builtin_ds_list_find_value, {Get(self, kNodeList), index});
}

RValue Node(CInstance* self, double index) {
  return Node(self, RValue(index));
}

double NodeCount(CInstance* self) {
  return tql::CallBuiltinReal(builtin_ds_list_size, {Get(self, kNodeList)});
}

RValue Entry(const RValue& node, NodeEntry entry) {
  return tql::Element(node, entry);
}

void SetEntry(const RValue& node, NodeEntry entry, const RValue& value) {
  if (!tql::IsArray(node)) {
    tql::Element(node, entry);  // the runtime's error for a value that is no array
    return;
  }
  RValue record = node;
  tql::SetElement(record, entry, value);
}

void Append(const RValue& array, double value) {
  if (!tql::IsArray(array)) {
    tql::Element(array, 0);
    return;
  }
  RValue target = array;
  tql::SetElement(target, array.array->length, value);
}

std::array<double, 3> Translation(const RValue& dq) {
  return mathvalues::TranslationOf(mathvalues::Read<8>(dq));
}

RValue EmptyArray() {
  return tql::NewArray({});
}

RValue Vector(double x, double y, double z) {
  return tql::NewArray({RValue(x), RValue(y), RValue(z)});
}

RValue Zeros(int n) {
  return n > 0 ? tql::NewZeros(n) : tql::CallBuiltin(builtin_array_create, {RValue(n), RValue(0)});
}

std::string Text(const RValue& value) {
  RValue text = tql::CallBuiltin(builtin_string, {value});
  const char* s = text.Kind() == VALUE_STRING ? text.Text() : nullptr;
  return s ? s : "";
}

void Message(const std::string& text) {
  tql::CallBuiltin(builtin_show_debug_message, {RValue(text.c_str())});
}

RValue Call(TQL_CompiledFunction script, CInstance* self, std::initializer_list<RValue> args) {
  return tql::CallScript(script, args, self, self);
}

void UpdateNode(CInstance* self, const RValue& index) {
  Call(tql_Method_pmf_rig_update_node, self, {index});
}

void UpdateNode(CInstance* self, double index) {
  UpdateNode(self, RValue(index));
}

void UpdateBindmap(CInstance* self) {
  Call(tql_Method_pmf_rig_update_bindmap, self, {});
}

void UpdateTwoLevels(CInstance* self, const RValue& children, double shift) {
  if (!tql::IsArray(children)) return;
  // The walk reads the arrays as they are now: update_node never rebuilds
  // a children list.
  for (int32_t k = 0; k < children.array->length; ++k) {
    const double c = tql::ElementReal(children, k) + shift;
    UpdateNode(self, c);
    RValue grandchildren = Entry(Node(self, c), kChildren);
    if (!tql::IsArray(grandchildren)) continue;
    for (int32_t j = 0; j < grandchildren.array->length; ++j)
      UpdateNode(self, tql::Element(grandchildren, j));
  }
}

}  // namespace rig

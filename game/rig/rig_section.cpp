// The rig section of a buffer: the tag "Rig", a 16-bit node count, then per
// node its name, bone flag, 16-bit parent, lock flag, bend vector and
// worldDQ (floats). Everything else is derived again on reading.
#include <cstring>
#include <vector>

#include "game/common/script_constants.h"
#include "game/common/script_struct.h"
#include "game/rig/rig_node.h"

TQL_STRING(kRigTag, "Rig");

TQL_BUILTIN(buffer_write);
TQL_BUILTIN(buffer_read);
TQL_BUILTIN(ds_list_set);
TQL_BUILTIN(ds_list_size);
TQL_GLOBAL(pmf_rig);
TQL_GLOBAL(nodeList);

using rig::Entry;
using rig::SetEntry;
using tql::Arg;

namespace {

// Buffer value types of the section.
constexpr int kU8 = 1, kU16 = 3, kF32 = 8, kBool = 10, kString = 11;
constexpr char kReaderName[] = "Error in script anim_rig_read_from_buffer: ";

void Write(const RValue& buffer, int type, const RValue& value) {
  tql::CallBuiltin(builtin_buffer_write, {buffer, RValue(type), value});
}

RValue Read(const RValue& buffer, int type) {
  return tql::CallBuiltin(builtin_buffer_read, {buffer, RValue(type)});
}

// A node as the section holds it, read whole before any rig is made.
struct StoredNode {
  RValue name, isBone, parent, locked;
  double bend[3];
  double dq[8];
};

// One record, read whole: the reader makes no check of its own, so a
// buffer that ends inside it raises the buffer's read error.
void ReadNode(const RValue& buffer, StoredNode* node) {
  node->name = Read(buffer, kString);
  node->isBone = Read(buffer, kBool);
  node->parent = Read(buffer, kU16);
  node->locked = Read(buffer, kU8);
  for (double& v : node->bend) v = tql::Real(Read(buffer, kF32));
  for (double& v : node->dq) v = tql::Real(Read(buffer, kF32));
}

// The records go into the new rig in index order, each updated as it
// arrives (its parent and grandparent are complete by then); the stored
// bend vector replaces the one update_node computed.
void FillRig(const RValue& rigValue, const std::vector<StoredNode>& nodes) {
  CInstance* self = AsInstance(RValue_GetObject(&rigValue));
  const RValue list = rig::Get(self, rig::kNodeList);
  for (size_t i = 0; i < nodes.size(); ++i) {
    const StoredNode& stored = nodes[i];
    const RValue index(static_cast<double>(i));
    const RValue record = rig::Zeros(rig::kNodeEntries);
    tql::CallBuiltin(builtin_ds_list_set, {list, index, record});
    SetEntry(record, rig::kName, stored.name);
    SetEntry(record, rig::kIsBone, stored.isBone);
    SetEntry(record, rig::kParent, stored.parent);
    SetEntry(record, rig::kLocked, stored.locked);
    RValue dq = rig::Zeros(8);
    for (int32_t k = 0; k < 8; ++k) tql::SetElement(dq, k, stored.dq[k]);
    SetEntry(record, rig::kWorldDQ, dq);
    rig::Call(tql_Script__anim_rig_update_node, self, {rigValue, index});
    SetEntry(record, rig::bendVector, rig::Vector(stored.bend[0], stored.bend[1], stored.bend[2]));
  }
  rig::Call(tql_Script__anim_rig_update_bindmap, self, {rigValue});
}

}  // namespace

// (buffer, rig): the section at the buffer's position. A list number below
// 0 stores no nodes.
TQL_SCRIPT(tql_Script_rig_write_to_buffer) {
  ScriptFrame frame("tql_Script_rig_write_to_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  const RValue& rigValue = Arg(argc, args, 1);
  RValue_AssignUndefined(&result);
  Write(buffer, kString, kRigTag);
  RValue list;
  if (!Variable_GetOnTarget(&rigValue, global_nodeList.id, kNoArrayIndex, &list, false, false)) return result;
  if (tql::Less(tql::Real(list), 0)) {
    Write(buffer, kU16, RValue(0));
    return result;
  }
  const double count = tql::CallBuiltinReal(builtin_ds_list_size, {list});
  Write(buffer, kU16, RValue(count));
  CInstance* written = AsInstance(RValue_GetObject(&rigValue));
  for (double i = 0; i < count; ++i) {
    const RValue node = rig::Node(written, i);
    Write(buffer, kString, Entry(node, rig::kName));
    Write(buffer, kBool, Entry(node, rig::kIsBone));
    Write(buffer, kU16, Entry(node, rig::kParent));
    Write(buffer, kU8, Entry(node, rig::kLocked));
    const RValue bend = Entry(node, rig::bendVector);
    for (int32_t k = 0; k < 3; ++k) Write(buffer, kF32, tql::Element(bend, k));
    const RValue dq = Entry(node, rig::kWorldDQ);
    for (int32_t k = 0; k < 8; ++k) Write(buffer, kF32, tql::Element(dq, k));
  }
  return result;
}
TQL_REGISTER_CODE(tql_Script_rig_write_to_buffer);

// (buffer): a new rig from the section at the buffer's position, or
// undefined after a message when the section is not one. The records are
// read before the rig is made, and a rig whose filling raises an error is
// destroyed, so a section that ends in an error leaves no rig or list
// behind.
TQL_SCRIPT(tql_Script_rig_read_from_buffer) {
  ScriptFrame frame("tql_Script_rig_read_from_buffer");
  const RValue& buffer = Arg(argc, args, 0);
  RValue_AssignUndefined(&result);
  const RValue tag = Read(buffer, kString);
  if (tag.Kind() != VALUE_STRING || !tag.Text() || std::strcmp(tag.Text(), "Rig") != 0) {
    rig::Message(std::string(kReaderName) + "Trying to read from a section that does not contain a rig.");
    return result;
  }
  const double count = tql::Real(Read(buffer, kU16));
  std::vector<StoredNode> nodes;
  for (double i = 0; i < count; ++i) {
    nodes.emplace_back();
    ReadNode(buffer, &nodes.back());
  }
  const RValue made = tql::New(global_pmf_rig);
  try {
    FillRig(made, nodes);
  } catch (...) {
    // A runtime error on the way (a value the math cannot take) still
    // reaches the caller; the half-made rig's lists do not outlive it.
    rig::Call(tql_Method_pmf_rig_destroy, AsInstance(RValue_GetObject(&made)), {});
    throw;
  }
  tql::AssignValue(result, made);
  return result;
}
TQL_REGISTER_CODE(tql_Script_rig_read_from_buffer);

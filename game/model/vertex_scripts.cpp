// The vertex building scripts: one whole standard vertex (position, normal,
// texture coordinates, colour) written into a vertex buffer being built,
// and two checkerboard floors over the whole room. The caller begins and
// ends the vertex buffer.
#include <cmath>

#include "core/code/builtin_args.h"
#include "core/code/builtin_variables.h"
#include "game/model/mesh_parts.h"
#include "game/model/model_scripts.h"

TQL_BUILTIN(vertex_position_3d);
TQL_BUILTIN(vertex_normal);
TQL_BUILTIN(vertex_texcoord);
TQL_BUILTIN(vertex_colour);
TQL_GLOBAL(vbuffer);
TQL_GLOBAL(vertex_add_point);
TQL_GLOBAL(vertex_add_checkerboard);
TQL_GLOBAL(vertex_add_checkerboard_tex);

using tql::Arg;

namespace {

constexpr double kWhite = 16777215;
constexpr double kBlue = 16711680;  // red sits in the lowest byte of a colour

// A builtin variable of the current room, read at every test of a loop. Its
// id is found each time: the registry may be made anew (as each test does).
double RoomValue(const char* name) {
  const int32_t id = Variable_BuiltIn_Find(name);
  RValue value;
  if (id < 0 || !Variable_BuiltIn_Get(nullptr, id, -1, &value)) {
    Error_Report("%s is not a variable of this runner", name);
    return 0;
  }
  return tql::Real(value);
}

// The calling instance's vbuffer.
RValue CallerBuffer(CInstance* self) {
  RValue* slot =
      self && global_vbuffer.id >= 0 ? Variable_FindOwnSlot(AsObject(self), global_vbuffer.id) : nullptr;
  if (!slot || slot->IsUnset()) {
    Error_Report("Variable self.vbuffer(%d, -1) not set before reading it.", global_vbuffer.id);
    return RValue(-1);
  }
  return *slot;
}

double OrDefault(int argc, RValue** args, int i, double fallback) {
  const RValue& v = Arg(argc, args, i);
  return tql::IsAbsent(v) ? fallback : tql::Real(v);
}

void AddPoint(const RValue& buffer, double x, double y, double z, double u, double v, double colour) {
  RValue ignored;
  RValue values[] = {buffer,      RValue(x), RValue(y), RValue(z),      RValue(0.0), RValue(0.0),
                     RValue(1.0), RValue(u), RValue(v), RValue(colour), RValue(1.0)};
  RValue* pointers[11];
  for (int i = 0; i < 11; ++i) pointers[i] = &values[i];
  tql_Script_vertex_add_point(nullptr, nullptr, ignored, 11, pointers);
}

// A tile size not above 0 would never end the loops: it is refused.
bool TileSizeOk(const char* script, double s) {
  if (tql::Greater(s, 0)) return true;
  mesh::DebugLine("Error in script %s: the tile size must be greater than 0, not %g", script, s);
  return false;
}

// Tiles of size s from the room's origin while they start inside the room.
template <typename Tile>
void CoverRoom(double s, Tile tile) {
  for (double i = 0; tql::Less(i, RoomValue("room_width")); i += s) {
    for (double j = 0; tql::Less(j, RoomValue("room_height")); j += s) tile(i, j);
  }
}

}  // namespace

TQL_SCRIPT(tql_Script_vertex_add_point) {
  ScriptFrame frame("tql_Script_vertex_add_point");
  const RValue id(static_cast<double>(Arg_GetInt32(&Arg(argc, args, 0), 0)));
  auto number = [&](int i) { return RValue(tql::Real(Arg(argc, args, i))); };
  tql::CallBuiltin(builtin_vertex_position_3d, {id, number(1), number(2), number(3)});
  tql::CallBuiltin(builtin_vertex_normal, {id, number(4), number(5), number(6)});
  tql::CallBuiltin(builtin_vertex_texcoord, {id, number(7), number(8)});
  const RValue colour(static_cast<double>(Arg_GetInt32(&Arg(argc, args, 9), 0)));
  tql::CallBuiltin(builtin_vertex_colour, {id, colour, number(10)});
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_Script_vertex_add_point);

// Blue where both steps are even or both odd, white elsewhere.
TQL_SCRIPT(tql_Script_vertex_add_checkerboard) {
  ScriptFrame frame("tql_Script_vertex_add_checkerboard");
  RValue_AssignUndefined(&result);
  const double s = OrDefault(argc, args, 0, 32);
  if (!TileSizeOk("vertex_add_checkerboard", s)) return mesh::Refused(result);
  const RValue buffer = CallerBuffer(self);
  CoverRoom(s, [&](double i, double j) {
    const bool a = tql::Greater(std::fmod(i, 2 * s), 0), b = tql::Greater(std::fmod(j, 2 * s), 0);
    const double c = a == b ? kBlue : kWhite;
    AddPoint(buffer, i, j, 0, 0, 0, c);
    AddPoint(buffer, i + s, j, 0, 0, 0, c);
    AddPoint(buffer, i + s, j + s, 0, 0, 0, c);
    AddPoint(buffer, i + s, j + s, 0, 0, 0, c);
    AddPoint(buffer, i, j + s, 0, 0, 0, c);
    AddPoint(buffer, i, j, 0, 0, 0, c);
  });
  return result;
}
TQL_REGISTER_CODE(tql_Script_vertex_add_checkerboard);

// Every tile maps the whole texture once.
TQL_SCRIPT(tql_Script_vertex_add_checkerboard_tex) {
  ScriptFrame frame("tql_Script_vertex_add_checkerboard_tex");
  RValue_AssignUndefined(&result);
  const RValue buffer = tql::IsAbsent(Arg(argc, args, 0)) ? CallerBuffer(self) : Arg(argc, args, 0);
  const double s = OrDefault(argc, args, 1, 32);
  const double c = OrDefault(argc, args, 2, kWhite);
  const double z = OrDefault(argc, args, 3, 0);
  if (!TileSizeOk("vertex_add_checkerboard_tex", s)) return mesh::Refused(result);
  CoverRoom(s, [&](double i, double j) {
    AddPoint(buffer, i, j, z, 0, 0, c);
    AddPoint(buffer, i + s, j, z, 1, 0, c);
    AddPoint(buffer, i + s, j + s, z, 1, 1, c);
    AddPoint(buffer, i + s, j + s, z, 1, 1, c);
    AddPoint(buffer, i, j + s, z, 0, 1, c);
    AddPoint(buffer, i, j, z, 0, 0, c);
  });
  return result;
}
TQL_REGISTER_CODE(tql_Script_vertex_add_checkerboard_tex);

// The file's global script binds its three functions.
TQL_SCRIPT(tql_GlobalScript_vertex_scripts) {
  ScriptFrame frame("tql_GlobalScript_vertex_scripts");
  tql::BindGlobalMethod(global_vertex_add_point, tql_Script_vertex_add_point, Object_GlobalObject());
  tql::BindGlobalMethod(global_vertex_add_checkerboard, tql_Script_vertex_add_checkerboard,
                        Object_GlobalObject());
  tql::BindGlobalMethod(global_vertex_add_checkerboard_tex, tql_Script_vertex_add_checkerboard_tex,
                        Object_GlobalObject());
  RValue_AssignUndefined(&result);
  return result;
}
TQL_REGISTER_CODE(tql_GlobalScript_vertex_scripts);

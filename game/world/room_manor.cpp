// The pieces of instance creation code of rm_manor: the camera it opens on
// and its second camera with that camera's trigger.
#include "game/world/room_pieces.h"

TQL_GLOBAL(startactive);
TQL_GLOBAL(camno);

using world::Flag;
using world::Num;

ROOM_PIECE(rm_manor, 0, Flag(global_startactive, true));
ROOM_PIECE(rm_manor, 1, Num(global_camno, 1));
ROOM_PIECE(rm_manor, 2, Flag(global_startactive, false), Num(global_camno, 1));

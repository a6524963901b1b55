// The pieces of instance creation code of rm_facility, 0 to 109: the
// camera spots and their triggers, the doors, the items and keys, the
// panels, the footstep areas, the figures and the heights of props.
#include "game/world/room_pieces.h"

TQL_GLOBAL(startactive);
TQL_GLOBAL(camno);
TQL_GLOBAL(tracking);
TQL_GLOBAL(z);
TQL_GLOBAL(xto);
TQL_GLOBAL(yto);
TQL_GLOBAL(zto);
TQL_GLOBAL(fov);
TQL_GLOBAL(cx);
TQL_GLOBAL(cz);
TQL_GLOBAL(model);
TQL_GLOBAL(mod_camera_head_b);
TQL_GLOBAL(isLocked);
TQL_GLOBAL(door_id);
TQL_GLOBAL(hasLock);
TQL_GLOBAL(t_closed);
TQL_GLOBAL(t_open_up);
TQL_GLOBAL(item_id);
TQL_GLOBAL(t_1);
TQL_GLOBAL(doCrouch);
TQL_GLOBAL(rot_x);
TQL_GLOBAL(rot_y);
TQL_GLOBAL(broken);
TQL_GLOBAL(panel_id);
TQL_GLOBAL(kind);
TQL_GLOBAL(anim);
TQL_GLOBAL(ambush);
TQL_GLOBAL(giveContract);

TQL_STRING(kDoorStudioLocked, "door_studio_locked");
TQL_STRING(kDoorLobbyLocked, "door_lobby_locked");
TQL_STRING(kDoorStorageLocked, "door_storage_locked");
TQL_STRING(kDoorStorageOpen, "door_storage_open");
// A sentence that is its own text.
TQL_STRING(
    kDoorWaitingRoom,
    "Siamo spiacenti, ma la porta è chiusa a chiave.\nSulla targhetta trova scritto \"Sala d'attesa\".");
TQL_STRING(kDoorClinicLocked, "door_clinic_locked");
TQL_STRING(kDoorClinicOpen, "door_clinic_open");
TQL_STRING(kDoorLocked, "door_locked");
TQL_STRING(kNoText, "");
TQL_STRING(kItemCrowbar, "item_crowbar");
TQL_STRING(kKeyStorage, "key_storage");
TQL_STRING(kKeyLocker, "key_locker");
TQL_STRING(kKeyClinic, "key_clinic");
TQL_STRING(kHanged, "hanged");

using world::Flag;
using world::FromX;
using world::FromY;
using world::FromZ;
using world::Global;
using world::Num;
using world::Text;

ROOM_PIECE(rm_facility, 0, Num(global_camno, 1));
ROOM_PIECE(rm_facility, 1, Num(global_camno, 2));
ROOM_PIECE(rm_facility, 2, Num(global_door_id, 14), Text(global_t_closed, kDoorStudioLocked));
ROOM_PIECE(rm_facility, 3, Flag(global_startactive, false), Num(global_camno, 2), Num(global_z, 40));
ROOM_PIECE(rm_facility, 4, Flag(global_startactive, false), Flag(global_tracking, false),
           FromX(global_xto, -32), FromY(global_yto, -180), Num(global_camno, 1), Num(global_zto, -20));
ROOM_PIECE(rm_facility, 5, Flag(global_isLocked, true), Num(global_door_id, 13),
           Text(global_t_closed, kDoorLobbyLocked));
ROOM_PIECE(rm_facility, 6, Flag(global_isLocked, true), Text(global_t_closed, kDoorStorageLocked),
           Text(global_t_open_up, kDoorStorageOpen));
ROOM_PIECE(rm_facility, 7, Text(global_t_closed, kDoorWaitingRoom));
ROOM_PIECE(rm_facility, 8, Flag(global_isLocked, true), Num(global_door_id, 4),
           Text(global_t_closed, kDoorClinicLocked), Text(global_t_open_up, kDoorClinicOpen));
ROOM_PIECE(rm_facility, 9, Flag(global_isLocked, true), Num(global_door_id, 15),
           Text(global_t_closed, kDoorLocked));
ROOM_PIECE(rm_facility, 10, Flag(global_isLocked, false), Num(global_door_id, 1), Flag(global_hasLock, true),
           Text(global_t_open_up, kNoText));
ROOM_PIECE(rm_facility, 11, Flag(global_startactive, false), Num(global_camno, 3));
ROOM_PIECE(rm_facility, 12, Num(global_camno, 3));
ROOM_PIECE(rm_facility, 13, Num(global_camno, 4));
ROOM_PIECE(rm_facility, 14, Flag(global_startactive, false), Num(global_camno, 4), Num(global_z, 32));
ROOM_PIECE(rm_facility, 15, Num(global_camno, 5));
ROOM_PIECE(rm_facility, 16, Flag(global_startactive, false), Num(global_camno, 5), FromY(global_yto, 64),
           FromX(global_xto, 0), FromZ(global_zto, global_z, -24), Flag(global_tracking, false),
           Num(global_z, 40));
ROOM_PIECE(rm_facility, 17, Num(global_camno, 6));
ROOM_PIECE(rm_facility, 18, Flag(global_startactive, false), Num(global_camno, 6), FromY(global_yto, 0),
           FromZ(global_zto, global_z, -24), FromX(global_xto, 128), Flag(global_tracking, false));
ROOM_PIECE(rm_facility, 19, Num(global_camno, 4));
ROOM_PIECE(rm_facility, 20, Flag(global_startactive, false), Num(global_camno, 7),
           Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 21, Num(global_camno, 7));
ROOM_PIECE(rm_facility, 22, Num(global_camno, 8));
ROOM_PIECE(rm_facility, 23, Flag(global_startactive, true), Num(global_camno, 8),
           Flag(global_tracking, false), Num(global_z, 32), FromX(global_xto, 0), FromY(global_yto, -128),
           Num(global_zto, 4), Num(global_fov, 72));
ROOM_PIECE(rm_facility, 24, Num(global_item_id, 1), Text(global_t_1, kItemCrowbar));
ROOM_PIECE(rm_facility, 25, Flag(global_startactive, false), Num(global_camno, 9),
           Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 26, Num(global_camno, 9));
ROOM_PIECE(rm_facility, 27, Num(global_camno, 5));
ROOM_PIECE(rm_facility, 28, Num(global_camno, 6));
ROOM_PIECE(rm_facility, 29, Num(global_camno, 10), Flag(global_tracking, true), Num(global_z, 40));
ROOM_PIECE(rm_facility, 30, Num(global_camno, 10));
ROOM_PIECE(rm_facility, 31, Num(global_camno, 10));
ROOM_PIECE(rm_facility, 32, Num(global_camno, 11));
ROOM_PIECE(rm_facility, 33, Num(global_camno, 11), FromX(global_xto, 15), FromY(global_yto, 24),
           Num(global_zto, 26), Flag(global_tracking, false));
ROOM_PIECE(rm_facility, 34, Num(global_camno, 12), Flag(global_tracking, true), Num(global_fov, 68));
ROOM_PIECE(rm_facility, 35, Num(global_camno, 12));
ROOM_PIECE(rm_facility, 36, Num(global_camno, 13));
ROOM_PIECE(rm_facility, 37, Num(global_camno, 13), Flag(global_tracking, true), Num(global_fov, 68));
ROOM_PIECE(rm_facility, 38, Num(global_camno, 14));
ROOM_PIECE(rm_facility, 39, Num(global_camno, 14), Flag(global_tracking, true), Num(global_fov, 68));
ROOM_PIECE(rm_facility, 40, Num(global_camno, 24));
ROOM_PIECE(rm_facility, 41, Num(global_camno, 15));
ROOM_PIECE(rm_facility, 42, Num(global_camno, 14));
ROOM_PIECE(rm_facility, 43, Num(global_camno, 15), Flag(global_tracking, false), Num(global_fov, 68),
           FromX(global_xto, 0), FromY(global_yto, 12), Num(global_zto, 8));
ROOM_PIECE(rm_facility, 44, Flag(global_doCrouch, true), Text(global_t_1, kKeyStorage));
ROOM_PIECE(rm_facility, 45, Num(global_camno, 16));
ROOM_PIECE(rm_facility, 46, Num(global_camno, 16), Flag(global_tracking, true), FromX(global_xto, -128),
           FromY(global_yto, 16), Num(global_zto, 12), Num(global_z, 34), Num(global_fov, 70));
ROOM_PIECE(rm_facility, 47, Flag(global_broken, true));
ROOM_PIECE(rm_facility, 48, Num(global_z, 0));
ROOM_PIECE(rm_facility, 49, Num(global_z, 7), Flag(global_doCrouch, true), Text(global_t_1, kKeyLocker));
ROOM_PIECE(rm_facility, 50, Num(global_camno, 17));
ROOM_PIECE(rm_facility, 51, Num(global_camno, 17), FromX(global_xto, 22), FromY(global_yto, 70),
           Num(global_zto, 12), Num(global_z, 36), Flag(global_tracking, false));
ROOM_PIECE(rm_facility, 52, Num(global_camno, 18));
ROOM_PIECE(rm_facility, 53, Num(global_camno, 18), FromX(global_xto, -128), FromY(global_yto, -12),
           Num(global_z, 8), Flag(global_tracking, false), Num(global_fov, 70),
           FromZ(global_zto, global_z, 0), Num(global_cz, 8), FromX(global_cx, 2));
ROOM_PIECE(rm_facility, 54, Num(global_camno, 19));
ROOM_PIECE(rm_facility, 55, Num(global_camno, 19));
ROOM_PIECE(rm_facility, 56, Num(global_camno, 19), FromX(global_xto, -64), FromY(global_yto, 0),
           Num(global_z, 8), Flag(global_tracking, true), Num(global_fov, 70), Num(global_zto, 28));
ROOM_PIECE(rm_facility, 57, Num(global_camno, 20));
ROOM_PIECE(rm_facility, 58, Num(global_camno, 20), FromX(global_xto, 40), FromY(global_yto, 0),
           Num(global_z, 46), Flag(global_tracking, false), Num(global_zto, 0));
ROOM_PIECE(rm_facility, 59, Num(global_camno, 21));
ROOM_PIECE(rm_facility, 60, Num(global_camno, 21), FromY(global_yto, -128), Num(global_z, 46),
           Flag(global_tracking, false), Num(global_zto, 24), FromX(global_xto, 0));
ROOM_PIECE(rm_facility, 61, Flag(global_isLocked, true), Num(global_door_id, 15),
           Text(global_t_closed, kDoorLocked));
ROOM_PIECE(rm_facility, 62, Num(global_camno, 22));
ROOM_PIECE(rm_facility, 63, Num(global_camno, 22));
ROOM_PIECE(rm_facility, 64, Num(global_camno, 22));
ROOM_PIECE(rm_facility, 65, Num(global_camno, 22), Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 66, Num(global_camno, 23));
ROOM_PIECE(rm_facility, 67, Num(global_camno, 23), Flag(global_tracking, false), FromX(global_xto, 0),
           FromY(global_yto, 256), Num(global_z, 40));
ROOM_PIECE(rm_facility, 68, Num(global_camno, 6));
ROOM_PIECE(rm_facility, 69, Num(global_z, 16));
ROOM_PIECE(rm_facility, 70, Num(global_camno, 24), Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 71, Num(global_camno, 28));
ROOM_PIECE(rm_facility, 72, Num(global_z, 14));
ROOM_PIECE(rm_facility, 73, Num(global_z, 2));
ROOM_PIECE(rm_facility, 74, Num(global_panel_id, 2));
ROOM_PIECE(rm_facility, 75, Num(global_panel_id, 1));
ROOM_PIECE(rm_facility, 76, Num(global_panel_id, 3));
ROOM_PIECE(rm_facility, 77, Text(global_anim, kHanged), Num(global_z, 4));
ROOM_PIECE(rm_facility, 78, Num(global_z, 16), Num(global_rot_x, 90), Num(global_rot_y, 90),
           Text(global_t_1, kKeyClinic));
ROOM_PIECE(rm_facility, 79, Num(global_camno, 2));
ROOM_PIECE(rm_facility, 80, Num(global_camno, 25));
ROOM_PIECE(rm_facility, 81, Num(global_camno, 25), Flag(global_tracking, false), FromX(global_xto, 0),
           FromY(global_yto, 128), Num(global_zto, 16), Num(global_z, 40), Num(global_fov, 70));
ROOM_PIECE(rm_facility, 82, Num(global_camno, 26), Global(global_model, global_mod_camera_head_b),
           Flag(global_tracking, false), FromX(global_xto, 1), FromY(global_yto, 1), Num(global_zto, 10),
           Num(global_z, 40));
ROOM_PIECE(rm_facility, 83, Num(global_camno, 26));
ROOM_PIECE(rm_facility, 84, Num(global_camno, 25));
ROOM_PIECE(rm_facility, 85, Num(global_camno, 25));
ROOM_PIECE(rm_facility, 86, Num(global_camno, 25));
ROOM_PIECE(rm_facility, 87, Flag(global_doCrouch, true));
ROOM_PIECE(rm_facility, 88, Num(global_camno, 27));
ROOM_PIECE(rm_facility, 89, Num(global_camno, 27), Flag(global_tracking, true), Num(global_fov, 68));
ROOM_PIECE(rm_facility, 90, Num(global_ambush, 1), Flag(global_giveContract, false));
ROOM_PIECE(rm_facility, 91, Num(global_camno, 28), Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 92, Num(global_camno, 22));
ROOM_PIECE(rm_facility, 93, Num(global_camno, 29), Flag(global_tracking, true), Num(global_z, 36));
ROOM_PIECE(rm_facility, 94, Num(global_camno, 29));
ROOM_PIECE(rm_facility, 95, Num(global_camno, 30), Flag(global_tracking, false), FromY(global_yto, 6),
           Num(global_z, 32), FromX(global_xto, -16), Num(global_zto, 28), Num(global_fov, 60));
ROOM_PIECE(rm_facility, 96, Num(global_camno, 29));
ROOM_PIECE(rm_facility, 97, Num(global_camno, 30));
ROOM_PIECE(rm_facility, 98, Num(global_camno, 31));
ROOM_PIECE(rm_facility, 99, Num(global_camno, 31), Flag(global_tracking, true));
ROOM_PIECE(rm_facility, 100, Flag(global_isLocked, true), Num(global_door_id, 18));
ROOM_PIECE(rm_facility, 101, Flag(global_isLocked, true), Num(global_door_id, 18));
ROOM_PIECE(rm_facility, 102, Flag(global_isLocked, true), Num(global_door_id, 18));
ROOM_PIECE(rm_facility, 103, Flag(global_isLocked, true), Num(global_door_id, 18));
ROOM_PIECE(rm_facility, 104, Num(global_camno, 1));
ROOM_PIECE(rm_facility, 105, Num(global_kind, 1));
ROOM_PIECE(rm_facility, 106, Num(global_kind, 1));
ROOM_PIECE(rm_facility, 107, Num(global_kind, 1));
ROOM_PIECE(rm_facility, 108, Num(global_camno, 50), Flag(global_tracking, false), FromY(global_yto, 6),
           Num(global_z, 32), FromX(global_xto, -16), Num(global_zto, 28), Num(global_fov, 60));
ROOM_PIECE(rm_facility, 109, Num(global_z, 80));

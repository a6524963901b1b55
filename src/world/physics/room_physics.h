#pragma once
// The physics world of a room as the world runs it. The physics layer
// steps bodies it knows only as records; here a record's owner is the
// instance whose body it is: binding claims the collision category of the
// instance's object, the stage lets instances follow their paths, steps the
// world, writes each body back to its instance and runs the collision
// events of the contacts the steps gathered.
#include <cstdint>

class CInstance;
class CPhysicsFixture;
class CPhysicsWorld;
class b2Body;
struct CPhysicsObject;
struct CRoom;

// The room's world, null for a room without physics (or no room).
CPhysicsWorld* Physics_WorldOf(CRoom* room);
// The current room's world, or null.
CPhysicsWorld* Physics_CurrentWorld();
// The frame rate a world steps against: the game clock's frames per second
// when the game runs by game speed, else the room speed.
int32_t Physics_FrameSpeed();

// The instance a body carries, or null.
CInstance* Physics_InstanceOf(const b2Body* body);
// Destroys and frees an instance's physics record and clears its member.
void Physics_ReleaseObject(CInstance* instance);
// Every instance with a body in the world loses its record, then the world
// goes.
void RoomPhysics_DeleteWorld(CPhysicsWorld* world);

// Binds a fixture definition to an instance: the body on the first
// binding, a kit fixture on every one. The fixture id, or -1.
int32_t RoomPhysics_Bind(CPhysicsWorld* world, CPhysicsFixture* definition, CInstance* instance,
                         float offsetX, float offsetY, bool offsetMovesBody);
// The category slot of an object (0..31), -1 when it has no collision
// events or no slot is left (reported).
int32_t RoomPhysics_AssignCategory(CPhysicsWorld* world, int32_t objectIndex);

// One frame of a physics room, in the place of the motion and collision
// stages: paths (even while the world is paused), the steps at speed, the
// write-back and the collision events. pathsActive: whether any active
// instance has a path assigned.
void RoomPhysics_Update(CPhysicsWorld* world, int32_t speed, bool pathsActive);
// The update pass's physics stage: RoomPhysics_Update on the current room's
// world at the frame speed.
void RoomPhysics_Stage();

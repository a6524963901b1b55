#pragma once
// What Box2D would assert, checked before calling it: Debian's build keeps
// its assertions, and a failed one ends the process. A call the kit would
// refuse is skipped and said on the debug console; in debug mode it is also
// a script error.
#include <box2d/box2d.h>

#include <cstdint>

// Debug mode (the -debug option or the Debug key of options.ini): refusals
// become script errors.
void Physics_InitGlobals();
bool Physics_DebugAsserts();
// For the tests: back to the start-up state (joint ids from 1 again).
void Physics_ResetGlobals();

// Reports a refused kit call (the text, and in debug mode the text and one
// space as a script error).
void Physics_Refuse(const char* text);

// Whether the kit can make a polygon of these points: after the kit's own
// welding of near points, at least three remain and their hull has an area.
bool Physics_PolygonIsSolid(const b2Vec2* points, int32_t count);
// The points with each one too close to the one kept before it dropped
// (the kit asserts on shorter chain edges); returns how many remain.
int32_t Physics_WeldChain(const b2Vec2* points, int32_t count, bool closed, b2Vec2* out);

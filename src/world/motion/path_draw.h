#pragma once
// A path drawn as the game shows it: its curve as one line strip of the draw
// colour at the draw depth, offset by x, y less the path's start unless
// absolute.
class CPath;
void Path_Draw(const CPath& path, float x, float y, bool absolute);

// draw_path, in its place of the graphics table.
void PathDraw_RegisterBuiltins();

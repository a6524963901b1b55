#pragma once
// Primitives in the draw colour: points, lines, rectangles, triangles,
// ellipses, rounded rectangles, arrows, the button and the health bar, and
// the user primitive (draw_primitive_begin ... end). All go through the
// vertex batch with the white texture, at the current draw depth; the
// built-in ones add the fixed offset of 1 to x and y.
//
// Colours are 24-bit (red in the low byte); the *Colour forms take the draw
// alpha, the others the whole draw colour word.
#include <cstdint>

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_RoundRectExt(float x1, float y1, float x2, float y2, float radiusX, float radiusY, bool outline);
void GR_Draw_RoundRectColourExt(float x1, float y1, float x2, float y2, float radiusX, float radiusY,
                                uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1,
                            uint32_t c2, uint32_t c3, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                           bool outline);
// Centre and edge are whole colour words.
void GR_Draw_EllipseVerts(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge,
                          bool outline);
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back,
                       uint32_t minColour, uint32_t midColour, uint32_t maxColour, int direction,
                       bool showBack, bool showBorder);

// Flushes the batch and clears the bound targets (colour, depth 1, stencil 0).
void GR_Draw_Clear(uint32_t colourWord);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);

// The user primitive. `texture` is a texture id, -1 for none, or a page
// entry's address; anything else raises "Illegal texture supplied.".
void GR_Draw_PrimitiveBegin(int kind, int64_t texture);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
// Submits the whole primitives collected; the state is kept.
void GR_Draw_PrimitiveEnd();
// Vertices one user primitive holds.
constexpr int kUserPrimitiveVertices = 1001;

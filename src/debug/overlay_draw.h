#pragma once
// Drawing of the overlay in window pixels through the runner's vertex batch:
// the screen-space bracket, the UI's draw data, and the debug font with its
// small helpers for the debug text panels of other subsystems.
#include <cstdint>
#include <string>
#include <vector>

struct D3DTexture;
struct ImDrawData;

// Brackets drawing in window pixels (origin top left, y down); brackets do
// not nest.
void DebugOverlay_BeginScreenSpace();
void DebugOverlay_EndScreenSpace();
// The screen-space matrices and render states without the state push.
void DebugOverlay_SetupRenderState();
// Draws one rendered UI frame, a batch flush and a scissor per command.
void DebugOverlay_RenderDrawData(const ImDrawData* data);

// The debug font (engine image 15, glyphs for codes 32 to 136). Other codes
// below 32 and from 137 advance as a space and draw nothing; a tab moves the
// pen to the next multiple of 64.
D3DTexture* DebugOverlay_FontTexture();
void DebugOverlay_MakeFontTexture();
void DebugOverlay_FreeFontTexture();
// The debug text panels' line height: the "@" glyph's height plus 2.
int DebugOverlay_LineHeight();
void DebugOverlay_SetLineHeight();

// Draws at most maxChars characters; answers the pen's advance in pixels.
int DebugOverlay_DrawText(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                          int maxChars);
// printf-style text drawn with a one-pixel outline; its width plus 2, or 0
// for a null format. Text past 2047 bytes is cut at a whole UTF-8 character.
int DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineColour, uint32_t textColour,
                               const char* format, ...) __attribute__((format(printf, 5, 6)));
int DebugOverlay_TextWidth(const char* text, int maxChars);
void DebugOverlay_FillRect(float x, float y, float w, float h, uint32_t colour);
// Cuts text of length n to at most limit bytes without splitting a UTF-8
// character; answers the new length.
int DebugOverlay_CutUtf8(const char* text, int n, int limit);

// The texture-group table: the groups' names and load states, drawn while
// the overlay mask has the texture-group panel bit.
void TextureGroup_DrawDebugInfo();
// The audio panel: the sync group asked for, the audio groups' sounding
// voices, and each voice's gain and position, drawn while the overlay mask
// has the audio panel bit.
void Audio_DrawDebugPanel();
// The panel's lines as it draws them.
std::vector<std::string> Audio_DebugPanelLines();

// Overlay drawing in window pixels through the vertex batch, and the debug
// font.
#include "debug/overlay_draw.h"

#include <imgui.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "draw/textures/texture_table.h"
#include "gfx/display/display.h"
#include "gfx/images/font_pages.h"
#include "gfx/images/texture.h"
#include "gfx/pipeline/batch.h"
#include "gfx/pipeline/matrix.h"
#include "gfx/pipeline/render_state.h"
#include "gfx/pipeline/transform.h"

namespace {

constexpr int kDebugFontImage = 15;
constexpr int kFirstGlyph = 32, kLastGlyph = 32 + kLegacyFontGlyphs - 1;
constexpr int kTabWidth = 64;
constexpr float kTextDepth = 0.7f;
constexpr size_t kFormatCapacity = 2048;

// One saved set: the brackets do not nest.
struct SavedState {
  bool ztest = false, lighting = false, fog = false;
  int32_t cullmode = 0;
  Matrix44 view, projection;
};
SavedState g_saved;
D3DTexture* g_font = nullptr;
int g_lineHeight = 15;

int BackBufferWidth() {
  return g_Display.window_width;
}
int BackBufferHeight() {
  return g_Display.window_height;
}

void SaveStates() {
  const RenderStateManager& s = g_RenderStateManager;
  g_saved.ztest = s.GetRenderState(kRS_ZTestEnable) != 0;
  g_saved.cullmode = s.GetRenderState(kRS_CullMode);
  g_saved.lighting = s.GetRenderState(kRS_LightingEnable) != 0;
  g_saved.fog = s.GetRenderState(kRS_FogEnable) != 0;
  GR_D3D_GetMatrix(kMatrixView, &g_saved.view);
  GR_D3D_GetMatrix(kMatrixProjection, &g_saved.projection);
}

void RestoreStates() {
  RenderStateManager& s = g_RenderStateManager;
  s.SetRenderState(kRS_CullMode, g_saved.cullmode);
  s.SetRenderState(kRS_ZTestEnable, g_saved.ztest ? 1 : 0);
  s.SetRenderState(kRS_LightingEnable, g_saved.lighting ? 1 : 0);
  s.SetRenderState(kRS_FogEnable, g_saved.fog ? 1 : 0);
  s.SetRenderState(kRS_BlendEnable, 1);
  GR_D3D_SetMatrices(nullptr, &g_saved.view, &g_saved.projection);
}

// Pixel centres on texel centres, y growing downwards.
void SetScreenMatrices() {
  const int w = BackBufferWidth(), h = BackBufferHeight();
  Matrix44 view = Matrix44::Identity();
  if (w > 0 && h > 0) {
    view.m[3][0] = -static_cast<float>(w / 2) - 1.0f / static_cast<float>(w);
    view.m[3][1] = -static_cast<float>(h / 2) + 1.0f / static_cast<float>(h);
  }
  view.m[3][2] = 16000.0f;
  Matrix44 projection;
  Matrix_BuildOrtho(&projection, static_cast<float>(w), -static_cast<float>(h), 1.0f, 32000.0f);
  const Matrix44 world = Matrix44::Identity();
  GR_D3D_SetMatrices(&world, &view, &projection);
}

void SetScreenStates() {
  RenderStateManager& s = g_RenderStateManager;
  s.SetRenderState(kRS_CullMode, 0);
  s.SetRenderState(kRS_ZTestEnable, 0);
  s.SetRenderState(kRS_LightingEnable, 0);
  s.SetRenderState(kRS_FogEnable, 0);
  s.SetRenderState(kRS_BlendEnable, 1);
}

const uint8_t* Glyph(unsigned c) {
  if (c < kFirstGlyph || c > kLastGlyph) return nullptr;
  return kLegacyFontRects[c - kFirstGlyph];
}

int SpaceAdvance() {
  return Glyph(' ')[2];
}

// What a character does to the pen: a tab jumps, a code without a glyph
// moves as a space, a glyph is drawn.
int Advance(unsigned c) {
  if (c == ' ' || c >= kLastGlyph + 1 || c < kFirstGlyph) return SpaceAdvance();
  return Glyph(c)[2];
}

int NextTabStop(float pen) {
  return static_cast<int>((pen + (kTabWidth - 1)) / kTabWidth) * kTabWidth;
}

void WriteQuad(VertexTextured* v, float x0, float y0, float x1, float y1, const uint8_t* g, uint32_t colour) {
  const float u0 = g[0] / 256.0f, u1 = (g[0] + g[2]) / 256.0f;
  const float v0 = g[1] / 128.0f, v1 = (g[1] + g[3]) / 128.0f;
  const VertexTextured lt{u0, v0, colour, x0, y0, kTextDepth}, rt{u1, v0, colour, x1, y0, kTextDepth};
  const VertexTextured rb{u1, v1, colour, x1, y1, kTextDepth}, lb{u0, v1, colour, x0, y1, kTextDepth};
  v[0] = lt;
  v[1] = rt;
  v[2] = rb;
  v[3] = rb;
  v[4] = lb;
  v[5] = lt;
}

}  // namespace

// ---- Screen space ----

void DebugOverlay_BeginScreenSpace() {
  g_RenderStateManager.PushStates();
  SaveStates();
  SetScreenMatrices();
  SetScreenStates();
  g_RenderStateManager.SetTexture(0, g_font);
}

void DebugOverlay_EndScreenSpace() {
  g_RenderStateManager.SetTexture(0, nullptr);
  RestoreStates();
  g_RenderStateManager.PopStates(false);
}

void DebugOverlay_SetupRenderState() {
  GR_D3D_GetMatrix(kMatrixView, &g_saved.view);
  GR_D3D_GetMatrix(kMatrixProjection, &g_saved.projection);
  SetScreenMatrices();
  SetScreenStates();
}

void DebugOverlay_RenderDrawData(const ImDrawData* data) {
  if (data == nullptr) return;
  const ImVec2 scale = data->FramebufferScale;
  const int fbWidth = static_cast<int>(data->DisplaySize.x * scale.x);
  const int fbHeight = static_cast<int>(data->DisplaySize.y * scale.y);
  if (fbWidth <= 0 || fbHeight <= 0) return;
  g_RenderStateManager.PushStates();
  SaveStates();
  DebugOverlay_SetupRenderState();
  for (int l = 0; l < data->CmdListsCount; ++l) {
    const ImDrawList* list = data->CmdLists[l];
    for (int c = 0; c < list->CmdBuffer.Size; ++c) {
      const ImDrawCmd& cmd = list->CmdBuffer[c];
      if (cmd.UserCallback != nullptr) {
        if (cmd.UserCallback == ImDrawCallback_ResetRenderState)
          DebugOverlay_SetupRenderState();
        else
          cmd.UserCallback(list, &cmd);
        continue;
      }
      const float x0 = (cmd.ClipRect.x - data->DisplayPos.x) * scale.x;
      const float y0 = (cmd.ClipRect.y - data->DisplayPos.y) * scale.y;
      const float x1 = (cmd.ClipRect.z - data->DisplayPos.x) * scale.x;
      const float y1 = (cmd.ClipRect.w - data->DisplayPos.y) * scale.y;
      if (!(x0 < x1) || !(y0 < y1) || cmd.ElemCount == 0) continue;
      GR_Batch_Flush();
      GR_D3D_SetScissor(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0),
                        static_cast<int>(y1 - y0));
      auto* out = reinterpret_cast<VertexTextured*>(
          GR_Batch_AllocVerts(kPrimTriangleList, static_cast<D3DTexture*>(cmd.TextureId), kVertexTextured,
                              static_cast<int>(cmd.ElemCount)));
      if (out == nullptr) continue;
      for (unsigned k = 0; k < cmd.ElemCount; ++k) {
        const ImDrawVert& src = list->VtxBuffer[static_cast<int>(
            cmd.VtxOffset + list->IdxBuffer[static_cast<int>(cmd.IdxOffset + k)])];
        out[k] = VertexTextured{src.uv.x, src.uv.y, src.col, src.pos.x * scale.x, src.pos.y * scale.y, 0.0f};
      }
    }
  }
  RestoreStates();
  g_RenderStateManager.PopStates(false);
  GR_Batch_Flush();
  GR_D3D_SetScissor(0, 0, BackBufferWidth(), BackBufferHeight());
}

// ---- Debug font ----

D3DTexture* DebugOverlay_FontTexture() {
  return g_font;
}

void DebugOverlay_MakeFontTexture() {
  if (g_font == nullptr) g_font = GR_Texture_CreateEmbedded(kDebugFontImage);
}

void DebugOverlay_FreeFontTexture() {
  if (g_font == nullptr) return;
  GR_Batch_ForgetTexture(g_font);
  GR_D3D_FreeTexture(g_font);
  g_font = nullptr;
}

int DebugOverlay_LineHeight() {
  return g_lineHeight;
}

void DebugOverlay_SetLineHeight() {
  g_lineHeight = Glyph('@')[3] + 2;
}

int DebugOverlay_DrawText(float x, float y, float scaleX, float scaleY, uint32_t colour, const char* text,
                          int maxChars) {
  if (text == nullptr || maxChars <= 0) return 0;
  const int n = static_cast<int>(strnlen(text, static_cast<size_t>(maxChars)));
  if (n == 0) return 0;
  auto* v = reinterpret_cast<VertexTextured*>(
      GR_Batch_AllocVerts(kPrimTriangleList, g_font, kVertexTextured, 6 * n));
  const float y0 = static_cast<float>(static_cast<int>(y));
  float pen = static_cast<float>(static_cast<int>(x));
  int written = 0;
  for (int i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\t') {
      pen = static_cast<float>(NextTabStop(pen));
      continue;
    }
    const uint8_t* g = c == ' ' ? nullptr : Glyph(c);
    if (g == nullptr) {
      pen += static_cast<float>(Advance(c)) * scaleX;
      continue;
    }
    const float x1 = pen + static_cast<float>(g[2]) * scaleX, y1 = y0 + static_cast<float>(g[3]) * scaleY;
    if (v != nullptr) WriteQuad(v + 6 * written, pen, y0, x1, y1, g, colour);
    ++written;
    pen = x1;
  }
  if (v != nullptr && written < n) GR_Batch_UnallocVerts(6 * (n - written));
  return static_cast<int>(pen - x);
}

int DebugOverlay_CutUtf8(const char* text, int n, int limit) {
  if (n <= limit) return n;
  int cut = limit;
  // Back over continuation bytes to the lead byte of the character that
  // would be split, and leave that character out.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
  return cut;
}

int DebugOverlay_PrintOutlined(float x, float y, uint32_t outlineColour, uint32_t textColour,
                               const char* format, ...) {
  if (format == nullptr) return 0;
  char buffer[kFormatCapacity + 4];
  va_list args;
  va_start(args, format);
  const int wanted = std::vsnprintf(buffer, sizeof(buffer), format, args);
  va_end(args);
  if (wanted < 0) return 0;
  const int stored =
      wanted < static_cast<int>(sizeof(buffer)) - 1 ? wanted : static_cast<int>(sizeof(buffer)) - 1;
  buffer[DebugOverlay_CutUtf8(buffer, stored, static_cast<int>(kFormatCapacity) - 1)] = '\0';
  constexpr int kAll = 0x7fffffff;
  DebugOverlay_DrawText(x - 1, y - 1, 1, 1, outlineColour, buffer, kAll);
  DebugOverlay_DrawText(x + 1, y - 1, 1, 1, outlineColour, buffer, kAll);
  DebugOverlay_DrawText(x - 1, y + 1, 1, 1, outlineColour, buffer, kAll);
  DebugOverlay_DrawText(x + 1, y + 1, 1, 1, outlineColour, buffer, kAll);
  return DebugOverlay_DrawText(x, y, 1, 1, textColour, buffer, kAll) + 2;
}

int DebugOverlay_TextWidth(const char* text, int maxChars) {
  if (text == nullptr) return 0;
  int width = 0;
  for (int i = 0; i < maxChars && text[i] != '\0'; ++i) width += Advance(static_cast<unsigned char>(text[i]));
  return width;
}

void DebugOverlay_FillRect(float x, float y, float w, float h, uint32_t colour) {
  auto* v =
      reinterpret_cast<VertexTextured*>(GR_Batch_AllocVerts(kPrimTriangleStrip, nullptr, kVertexTextured, 4));
  if (v == nullptr) return;
  v[0] = VertexTextured{0, 0, colour, x, y + h, 0};
  v[1] = VertexTextured{0, 0, colour, x, y, 0};
  v[2] = VertexTextured{0, 0, colour, x + w, y + h, 0};
  v[3] = VertexTextured{0, 0, colour, x + w, y, 0};
}

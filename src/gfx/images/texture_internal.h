#pragma once
// Shared between the texture records and the stage and target bindings.
#include "gfx/images/texture.h"

// Clears every colour and depth slot of every target level holding it.
void RenderTargets_Forget(const D3DTexture* texture);
// True when it is a colour target of any level from 0 to the current one.
bool RenderTargets_IsBound(const D3DTexture* texture);
// Before the texture's pixels are used other than as the frame's target
// (sampled, read, written from memory, released), and before a draw or
// clear into the bound targets: the application surface takes its own
// pixels back from the window where it must (see GR_D3D_AppSurfaceToWindow).
// A use of the screen's counts too: while the surface is parked the
// window's depth is the surface's.
void RenderTargets_BeforeUse(const D3DTexture* texture);
void RenderTargets_BeforeDraw();
// Stages 0..7 holding the texture get no texture.
void Stages_Unbind(const D3DTexture* texture);
// Stages 0..7 bound to its GPU objects let them go; the requested textures
// stay, so the next bind makes the objects again.
void Stages_Forget(const D3DTexture* texture);
void Stages_Reset();
void Textures_CountSwap();

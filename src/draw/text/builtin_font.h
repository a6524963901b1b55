#pragma once
// The default fonts made from the pages rendered at build time.
#include "gfx/images/font_pages.h"

class CFontTQ;

// The "builtin" font over its own texture and page entry; null when the
// page cannot be made into a texture.
CFontTQ* Font_MakeBuiltin();
// The legacy "debug" font over engine image 15 (texel inset 0.5); null when
// the image cannot be made.
CFontTQ* Font_MakeLegacy();

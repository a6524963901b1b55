#pragma once
// The assets the director's code names only by number.
#include <cstdint>

namespace director_assets {

inline constexpr int32_t kSoundLoop = 78;   // paused at a fixed camera, resumed when aiming
inline constexpr int32_t kSoundMusic = 77;  // the music Room Start starts, ChangeOst's first
inline constexpr int32_t kVoiceSounds[] = {34, 14, 49, 21};

inline constexpr int32_t kFontSubtitle = 1;
inline constexpr int32_t kFontLabel = 2;
inline constexpr int32_t kFontEnd = 4;
inline constexpr int32_t kFontSpacing = 6;  // its size sets the subtitle's line spacing

// Audio effect types of audio_effect_create.
inline constexpr int32_t kEffectLowPass = 4;
inline constexpr int32_t kEffectReverb = 5;

// Builtin constants the code passes.
inline constexpr int32_t kMatrixWorld = 2;
inline constexpr int32_t kTriangleList = 4;
inline constexpr int32_t kNoone = -4;

}  // namespace director_assets

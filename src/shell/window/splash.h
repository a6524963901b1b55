#pragma once
// The splash screen: "splash.png" from the game's own files, shown fitted
// to the window between start-up steps.

// The image's quad inside a window: the image keeps its aspect ratio, spans
// the full height (wider window) or width (narrower), centred; the bands
// outside stay the clear colour.
struct SplashQuad {
  float x0, y0, x1, y1;
};
SplashQuad Splash_Fit(int windowWidth, int windowHeight, int imageWidth, int imageHeight);

bool Splash_IsAvailable();
// Index 0..: draws the image (read on the first call; every call but the
// first waits 500 ms first). -1 frees the image.
void Splash_Show(int index);
// Frames that drew the image in the last splash (kept after it is freed).
int Splash_ShownCount();

// The whole splash step of start-up: five frames, then the image freed.
void Splash_Run();

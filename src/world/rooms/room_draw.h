#pragma once
// Drawing the current room once per frame: the application surface, the
// views through their cameras, the layers deepest first, the GUI pass and
// the cursor sprite.
#include <cstdint>

#include "gfx/pipeline/matrix.h"
#include "world/rooms/tilemap.h"

struct CRoom;
struct CLayer;
struct CLayerSequenceElement;
class CInstance;
class CCamera;

// The draw stage of a frame (call inside a display frame).
void Room_DrawAll();
void Room_DrawView(const ViewRect& view);
void Room_DrawLayers(const ViewRect& view);
void Room_PerformDrawEvent(const ViewRect& view, int32_t type, int32_t number);
// With clear, the target is cleared with the window colour just before the
// first instance runs the event; returns whether that happened.
bool Room_PerformPreDrawEvent(const ViewRect& view, int32_t type, int32_t number, bool clear);
void Room_UpdateViews();
void Room_UpdateWindowSize();
void Room_SetViewArea(float x, float y, float w, float h, float angle);
void Room_DrawAppSurface(int32_t surface, float x, float y, float w, float h, bool keepAspect,
                         bool resetStates);
void Layer_DrawBackground(const ViewRect& view, const CLayer* layer, const CLayerBackgroundElement* element);
void Layer_RunScript(int32_t layerId, const RValue& script, int32_t type, int32_t number);
void Layer_CallEffectHook(int32_t layerId, const RValue* effect, const char* method, int32_t type,
                          int32_t number);
void Layer_SetShader(int32_t shader);

// Shows a 2D area through the camera, from the camera cache of 16 recent
// areas when it holds this one.
void Camera_SetViewArea(float x, float y, float w, float h, float angle, CCamera* camera);
// Cache slots in use.
int32_t Camera_CacheUsed();

// The GUI pass's view: scales x and y, then moves by the offsets and 16000
// in z.
void GUI_BuildViewMatrix(Matrix44* out, Matrix44* inverse, float* scaleX, float* scaleY, float* offsetX,
                         float* offsetY);
// The window-to-GUI matrix (16 floats, row vectors): a window client point
// to GUI coordinates through the GUI projection as it stands.
const float* GUI_WindowToGUIMatrix();
void GUI_SetProjection();
void Display_ApplyGUISize();
// The size asked for the GUI layer; -1 width or height means none was set,
// an offset of 2^31 that none was given.
struct GUISizeSettings {
  int32_t guiWidth = -1, guiHeight = -1;
  float offsetX = 2147483648.0f, offsetY = 2147483648.0f;
  float scaleX = 1, scaleY = 1;
  bool maximise = false;
};
GUISizeSettings Room_GetGUISize();
void Room_SetGUISize(const GUISizeSettings& settings);
bool Room_InGUIPass();
float Room_PortScaleX();
float Room_PortScaleY();

// The application surface as the room renderer uses it.
struct AppSurfaceSettings {
  bool enabled, autoDraw, inUse;
};
AppSurfaceSettings Room_GetAppSurface();
void Room_SetAppSurfaceEnabled(bool on);
void Room_SetAppSurfaceAutoDraw(bool on);

// The current view rectangle; every change marks the view state changed.
const ViewRect& Room_GetViewRect();
void Room_SetViewRect(const ViewRect& view);
int32_t Room_GetCurrentView();
// Marks the view and camera state for rebuilding before the next drawing:
// the stamp moves on. Every view is set up again when drawn, so nothing
// else is kept to rebuild.
void GR_InvalidateViewState();
uint64_t Room_ViewStateStamp();
// Between the application surface's set and its draw on the window; the
// surface stack's reset sets that surface's view up again when it empties
// then (viewport and view over the window's back buffer).
bool Room_DrawingThroughAppSurface();
void Room_SetAppSurfaceView();
// The camera of the view being drawn, -1 outside the views.
int32_t Room_DrawingViewCamera();
// How many times Room_DrawAll has drawn a room.
int64_t Room_DrawnFrames();

// Forgets the display state between games.
void Room_ResetDrawState();

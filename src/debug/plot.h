#pragma once
// A small plotting layer over ImGui's draw lists for the overlay's windows:
// line plots over a ring of points inside fixed limits, a horizontal legend
// in the top-right corner, and named qualitative colormaps.
#include <imgui.h>

#include <cstdint>

struct PlotPoint {
  float x, y;
};

// Registers a colormap of n colours (UI layout: red in the low byte); the
// id it gets, or the existing id of that name.
int TQPlot_AddColormap(const char* name, const uint32_t* colours, int n);
int TQPlot_ColormapCount();
// Colour i of a colormap (wrapping); white for an unknown id.
uint32_t TQPlot_ColormapColour(int id, int i);
void TQPlot_ClearColormaps();

// Frame and plot backgrounds for the plots that follow, until popped.
void TQPlot_PushBackground(const ImVec4& frame, const ImVec4& plot);
void TQPlot_PopBackground();

// A plot of the given size (negative x: the available width); false when it
// is not visible, and then no EndPlot follows.
bool TQPlot_BeginPlot(const char* id, const ImVec2& size);
void TQPlot_SetupLimits(double xMin, double xMax, double yMin, double yMax);
void TQPlot_SetNextLineWeight(float weight);
// Lines that follow take their colours from this colormap, in order.
void TQPlot_PushColormap(int id);
void TQPlot_PopColormap();
// A line through count points of a ring whose oldest point is at offset.
void TQPlot_PlotLine(const char* label, const PlotPoint* points, int count, int offset);
void TQPlot_EndPlot();

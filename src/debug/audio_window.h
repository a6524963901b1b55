#pragma once
// The "Audio" window: a line plot per captured mix block, one line per
// channel, and a table of the voices coloured by their state.
#include <cstdint>
#include <vector>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "debug/debug_window.h"
#include "debug/plot.h"

class TQAudioWindow : public TQDebugWindowBase {
 public:
  TQAudioWindow();
  void Draw() override;

  // The plots' y range: it only grows, shared by every mix plot.
  float plotMin = 3.4028235e38f;
  float plotMax = 1.1754944e-38f;
  // The channel whose line is being plotted (read by the sample getter).
  int plottedChannel = 0;
  // The last blocks the mixer handed over (kept until newer ones come).
  std::vector<AudioMixCapture> captures;

 private:
  void DrawMix(int i, const AudioMixCapture& mix);
  void DrawVoices();
};

// Point `index` of the plotted channel: x the frame, y the 16-bit sample
// as -1 .. 1 or the float sample (0 for other sizes or past the block),
// widening the window's range.
PlotPoint AudioWindow_SampleGetter(int index, TQAudioWindow* window, const AudioMixCapture& mix);
// The points of one channel of a block through the sample getter.
void AudioWindow_ChannelPoints(TQAudioWindow* window, const AudioMixCapture& mix, int channel,
                               std::vector<PlotPoint>* out);
// A voice's row colour (UI layout); 0 for a voice that gets no row.
uint32_t AudioWindow_RowColour(int32_t state);

// audio_debug and audio_sync_group_debug, which replace the overlay's whole
// window mask with the audio window's or the sync-group panel's; they take
// the places the sound builtins keep for them.
void AudioWindow_RegisterBuiltins();

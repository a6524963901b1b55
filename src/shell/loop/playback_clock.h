#pragma once
// The playback clock. While a -stepplayback file plays, frames are made as fast
// as they can be, and every clock the game reads (the microsecond timer
// behind frame time, delta time, time sources and call_later, the calendar
// date, the count randomize seeds from, and the audio mixer's position)
// advances by exactly one frame at the rate in force, so a recording lands
// every real-time delay on the same frame in every replay. The collector is
// paced by its work meanwhile, not by the clock.
#include <cstdint>

// Installs the clock (start-up, when the command line asks for playback).
void PlaybackClock_Start();
bool PlaybackClock_On();
// The start of a frame: the clock moves one frame at `rate` frames a
// second (below 1 counts as 1).
void PlaybackClock_Advance(float rate);
// The length of the last frame the clock advanced, in microseconds.
int64_t PlaybackClock_FrameMicroseconds();
// The mixer's share of the frame: streams filled, then the frame's samples
// mixed (the output is manual while the clock runs).
void PlaybackClock_MixFrame();

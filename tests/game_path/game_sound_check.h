#pragma once
// The route's sound as a player hears it: the mixer's output, which the
// runner writes under playback to the file KK_MIX_TAP names (16-bit stereo
// at the mixer's rate, one step's share of samples per step), read against
// the steps the probe names.
#include <string>

// The environment entry that has the run tap its mix into the folder.
std::string GameSound_Tap(const std::string& folder);
// Checks the tapped sound of the run whose output is `output`: nothing at
// full scale, headroom in the announcements, the opening's typing heard, the
// music under a walk, door 13 heard opening, footsteps while the player
// walks and none while it stands.
void GameSound_Check(const std::string& output, const std::string& folder);
// With sound off ("-noaudio") nothing is mixed: the tap stays empty.
void GameSound_ExpectSilence(const std::string& folder);

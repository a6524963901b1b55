#pragma once
// Control of the joystick stage (the devices' presence is input's:
// input/legacy_joysticks.h).

// Forgets the once-per-run decision and the devices found (a new game).
void Joystick_ResetDecision();

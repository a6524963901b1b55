#pragma once
// Control of the joystick stage's device probe.

// The next stage probes the joysticks again (a device was added or removed).
void Joystick_RequestProbe();
// Forgets the once-per-run decision and the presence word (a new game).
void Joystick_ResetDecision();

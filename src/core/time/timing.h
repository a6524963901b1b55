#pragma once
// The runner's clocks and waits: microseconds since start-up, the calendar
// time, sleeping with the pacing margin, and the scheduler period.
#include <cstdint>
#include <ctime>

// Microseconds since start-up (monotonic).
int64_t Timing_Time();
// The raw clock count when the clock started, which Timing_Time counts from.
extern const int64_t Timing_StartCount;
// Where Timing_Time reads; null is the platform clock. Tests put a clock of
// their own here.
using TimingClockFn = int64_t (*)();
TimingClockFn& Timing_ClockHook();
// The calendar time now, in seconds since 1970; local or UTC (by the date
// time-zone setting) broken down.
std::time_t Date_Now();
std::tm Date_GetCurrentTm();
// Where Date_Now reads; null is the system's calendar clock.
using DateClockFn = std::time_t (*)();
DateClockFn& Date_ClockHook();
bool& Date_UseUtc();

// Waits for milliseconds (at most 3 s; nothing for 0 or less). The wait is
// computed in 64 bits, so large values clamp instead of wrapping.
void Timing_SleepMilliseconds(double milliseconds);
// The wait itself (microseconds); the platform's sleep unless replaced.
using TimingSleepFn = void (*)(int64_t microseconds);
TimingSleepFn& Timing_SleepHook();
// The pacing sleep margin in milliseconds (10 at start).
int32_t& Timing_SleepMargin();
// The scheduler period in force (-1: none). Setting one ends the period in
// force (restoring the sleep margin saved with it), then, for a positive
// period, clamps it to the device range, saves the sleep margin and lowers
// the margin to the period when larger.
int32_t Timer_GetSchedulerResolution();
void Timer_SetSchedulerResolution(int32_t milliseconds);

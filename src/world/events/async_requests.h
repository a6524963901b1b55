#pragma once
// The asynchronous stage's delivery of the core's queue of requests (the
// records and the queue are "core/events/async_queue.h").
#include "core/events/async_queue.h"

// Step 4 of the asynchronous stage; the caller holds both locks.
void Async_DispatchRequests();

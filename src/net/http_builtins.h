#pragma once
// The HTTP builtins: they check the URL, build the header text and start a
// request; the request's completion turns the response into event 62 as
// text, as a file in the save area or into a buffer.
#include <cstdint>
#include <string>

#include "core/events/async_queue.h"

// Registered with the file builtins, after the ini ones.
void Http_RegisterBuiltins();

// The header text of a ds_map: one "key: value\r\n" line per entry in the
// map's order; "" when the index names no map. A "Content-Length" key (any
// case) lowers *contentLength to its value (or sets it while below 0) and
// is written with that length; a "Cookie" key sets *cookie.
std::string Http_BuildHeaderText(int32_t map, int32_t* contentLength, bool* cookie);

// The completions; each returns 62 with the result map in *asyncLoad.
int32_t HttpComplete_Text(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);
int32_t HttpComplete_File(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);
int32_t HttpComplete_Buffer(HTTP_REQ_CONTEXT* request, void* userData, int32_t* asyncLoad);

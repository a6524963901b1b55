#pragma once
// Loading skeleton sprites on job workers through an image request: the
// atlas pages the parse meets are registered with the request, whose page
// files and decodes follow.
#include <cstdint>

namespace skelkit {
struct AtlasPage;
}

// The page hook's path for an atlas read on a worker: `request` is the
// atlas's renderer object.
void SkeletonLoad_RegisterPage(void* request, skelkit::AtlasPage* page, const char* path);

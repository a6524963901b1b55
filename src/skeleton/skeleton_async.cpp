// Loading skeleton sprites through image requests on job workers. The
// request's page states are not connected yet: such a load says so and
// fails, and the sprite loader ends the request without data.
#include "skeleton/skeleton_async.h"

#include "core/errors/console.h"
#include "skeleton/skeleton_sprite.h"

void SkeletonLoad_RegisterPage(void*, skelkit::AtlasPage*, const char* path) {
  DebugConsole->Output("skeleton: asynchronous page loading is not connected yet; page %s skipped\n", path);
}

bool CSkeletonSprite::LoadFilesAsync(const char* name, const char* directory, int32_t requestId) {
  DebugConsole->Output("skeleton: asynchronous loading is not connected yet; %s%s (request %d) not loaded\n",
                       directory, name, requestId);
  return false;
}

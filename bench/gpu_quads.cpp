// Frames per second of a frame of 10,000 textured quads batched into one draw
// (vertices rewritten each frame, as a renderer's batch is), rendered into a
// 256 x 256 target and presented, on whatever GL driver is present (llvmpipe
// under SDL_VIDEODRIVER=offscreen).
#include <benchmark/benchmark.h>

#include <string>

#include "../tests/gpu/quad_batch.h"
#include "platform/gpu/device.h"
#include "platform/window.h"

static void BM_TenThousandQuadFrame(benchmark::State& state) {
  platform::WindowDesc desc;
  desc.width = desc.height = 256;
  desc.visible = false;
  std::string error;
  auto window = platform::Window::Create(desc, &error);
  gpu::Result result;
  auto device = window ? gpu::CreateDevice(gpu::Backend::kOpenGL, window.get(), &result, &error) : nullptr;
  if (!device || device->CreateSwapChain({256, 256, false}) != gpu::Result::kOk) {
    state.SkipWithError(("no GL device: " + error).c_str());
    return;
  }
  gputest::QuadBatch batch;
  if (!batch.Init(device.get(), 100, 100, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  gpu::RenderTargetViewHandle back = device->GetBackBufferTarget();
  const float black[4] = {0, 0, 0, 1};
  for (auto _ : state) {
    device->ClearRenderTarget(back, black);
    device->SetRenderTargets(1, &back, {});
    device->SetViewport({0, 0, 256, 256, 0, 1});
    batch.Draw();
    device->Present(0);
    device->Finish();
  }
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  batch.Release();
}
BENCHMARK(BM_TenThousandQuadFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

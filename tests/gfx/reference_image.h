#pragma once
// Reference images for pixel tests: the pixels are compared with
// tests/gfx/reference/<name>.png, read with the runner's own PNG reader. On a
// mismatch (or a missing reference) the actual image and a difference image
// are written beside the test output as <name>.actual.png and
// <name>.diff.png. With KK_UPDATE_REFERENCES=1 in the environment the
// reference is written instead.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace gfxtest {

testing::AssertionResult MatchesReference(const std::string& name, const std::vector<uint32_t>& pixels,
                                          int width, int height);

}  // namespace gfxtest

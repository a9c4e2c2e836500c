/*
 * Checks the choice of software painting in two steps: finding a GPU render node in a device
 * folder, here a made-up one, and combining that with WebKit's variable.
 */
#include "shell/painting.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace cvl {
namespace {

namespace fs = std::filesystem;

TEST(Painting, ARenderNodeMeansAGpu) {
  const fs::path dri = fs::path(::testing::TempDir()) / "painting-dri";
  // A run cut short leaves its folder behind, and the first check needs it missing.
  fs::remove_all(dri);
  EXPECT_FALSE(has_gpu_render_node(dri)) << "no folder at all, as on a machine without a GPU driver";
  fs::create_directories(dri / "by-path");
  std::ofstream(dri / "card0").put('x');
  EXPECT_FALSE(has_gpu_render_node(dri)) << "a display-only card has no render node";
  // Also a plain file like card0, so only the name can make the difference.
  std::ofstream(dri / "renderD128").put('x');
  EXPECT_TRUE(has_gpu_render_node(dri));
  fs::remove_all(dri);
}

TEST(Painting, SoftwareOnlyWithoutAGpuAndWithoutAWebKitChoice) {
  struct Case {
    bool render_node, variable, software;
  };
  // All four combinations: a render node or the variable alone rules software out.
  for (const Case c :
       {Case{false, false, true}, Case{true, false, false}, Case{false, true, false}, Case{true, true, false}})
    EXPECT_EQ(paint_in_software(c.render_node, c.variable), c.software)
        << "render node " << c.render_node << ", WebKit variable " << c.variable;
}

}  // namespace
}  // namespace cvl

// The viewer's list of project files against the files terraingen writes into a project: the
// viewer may not include the tools, so this test holds the two lists together.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "project.h"  // tools/terrain: terraingen's own list
#include "raster/project_files.h"

namespace rillview {
namespace {

TEST(ProjectFileList, HoldsEveryFileTerraingenWrites) {
  const std::set<std::string> viewer(kProjectFiles.begin(), kProjectFiles.end());
  const std::set<std::string> generator(std::begin(terrain::kProjectFiles),
                                        std::end(terrain::kProjectFiles));
  // The demonstration pictures are pictures: Save may replace them, as it replaces any picture.
  const std::set<std::string> pictures = {"demo_relief.bmp", "demo_network.bmp",
                                          "demo_subareas.bmp", "demo_cells.bmp"};
  std::set<std::string> missing;
  std::set_difference(generator.begin(), generator.end(), viewer.begin(), viewer.end(),
                      std::inserter(missing, missing.end()));
  EXPECT_EQ(missing, pictures);
  // Every file the viewer protects is one terraingen writes; a name listed only here would need
  // its reason beside the list.
  std::set<std::string> viewer_only;
  std::set_difference(viewer.begin(), viewer.end(), generator.begin(), generator.end(),
                      std::inserter(viewer_only, viewer_only.end()));
  EXPECT_EQ(viewer_only, std::set<std::string>{});
  EXPECT_EQ(viewer.size(), kProjectFiles.size()) << "a name is listed twice";
}

}  // namespace
}  // namespace rillview

#pragma once
// The text tables of a working directory: the control file karvencnt.inp,
// the channel table netw.tab, the grid report flowgraf.rpt, the Kalvor cell
// and reach tables and the network code files ntgcod.dat / ntgcod.inp.

#include <filesystem>

#include "project.h"

namespace terrain {

// karvencnt.inp item numbers the viewer reads.
inline constexpr int kItemRows = 53;
inline constexpr int kItemCols = 61;
inline constexpr int kItemResolution = 88;

void write_karvencnt(const Project& p, const std::filesystem::path& path);
void write_netw_tab(const Project& p, const std::filesystem::path& path);
void write_flowgraf(const Project& p, const std::filesystem::path& path);
void write_kalvor_reach(const Project& p, const std::filesystem::path& path);
void write_kalvor_cell(const Project& p, const std::filesystem::path& path);
void write_ntgcod(const Project& p, const std::filesystem::path& path);

}  // namespace terrain

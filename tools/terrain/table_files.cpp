/*
 * Turns a finished project into the text tables of the working directory. Each writer only reads
 * the project, opens its own output file, writes it from top to bottom and closes it, so the
 * writers can be called in any order. They share the conversions: raster indexes become rows and
 * columns counted from 1, raster counts become hectares through raster_ha(), and lengths in raster
 * sides become metres through the raster size. The readers go by line and column position, so the
 * number of header lines and the order of fields are part of each format.
 */
#include "table_files.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fixed_fields.h"
#include "flow_codes.h"
#include "output_file.h"
#include "reach_path.h"

namespace terrain {
namespace {

// Raster indexes run row by row from 0: with 5 columns, index 12 is row 12 / 5 + 1 = 3 and column
// 12 % 5 + 1 = 3.
int row1(const Project& p, size_t i) {
  return static_cast<int>(i / p.drainage.code.ncols) + 1;
}
int col1(const Project& p, size_t i) {
  return static_cast<int>(i % p.drainage.code.ncols) + 1;
}

// A name that can stand inside a quoted item and on one header line: no
// directory, no quote, no line break (the readers count header lines).
std::string quotable(const std::string& name) {
  std::string s = std::filesystem::path(name).filename().string();
  std::replace(s.begin(), s.end(), '"', '\'');
  // The cast matters where char is signed: the bytes of a UTF-8 name from 0x80 up would be
  // negative there, compare below 0x20 and be blanked.
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return s;
}

const char* mode_name(const Project& p) {
  return p.kalvor.mode == KalvorMode::kSquareGrid ? "square grid" : "amorphous subareas";
}

}  // namespace

void write_karvencnt(const Project& p, const std::filesystem::path& path) {
  const Drainage& d = p.drainage;
  const KalvorModel& k = p.kalvor;
  constexpr int kItems = 90;
  std::vector<std::string> item(kItems + 1, "0");  // item[0] unused; the rest reserved as 0
  auto num = [](double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return std::string(buf);
  };
  // Starting at the outlet takes the first value from the watershed itself; a start at 0 would win
  // as the lowest elevation of any land above sea level. The outlet must therefore be a valid
  // raster index.
  float lo = d.elev[d.outlet], hi = lo;
  for (size_t i = 0; i < d.elev.size(); ++i)
    if (d.inside[i]) lo = std::min(lo, d.elev[i]), hi = std::max(hi, d.elev[i]);
  item[1] = "\"Kalvor terrain project\"";
  item[2] = "\"" + quotable(p.source) + "\"";
  item[3] = k.mode == KalvorMode::kSquareGrid ? "1" : "0";  // 1 square grid, 0 amorphous
  // The threshold is held in rasters: at 0.09 ha a raster, 100 rasters are written as 9.0000 ha
  // here and as 100 in the next item.
  item[4] = num(p.network.threshold * p.raster_ha(), 4);    // critical source area, ha
  item[5] = std::to_string(p.network.threshold);            // the same, rasters
  item[6] = "0";                                            // minimum source channel length, m
  item[7] = std::to_string(k.pixels_per_cell);              // rasters per side of a cell
  item[8] = num(k.pixels_per_cell * p.cellsize, 2);         // cell side, m
  // A cell of 10 rasters a side at 0.09 ha each covers 10 * 10 * 0.09 = 9.0000 ha.
  item[9] = num(k.pixels_per_cell * k.pixels_per_cell * p.raster_ha(), 4);  // cell area, ha
  item[10] = std::to_string(k.grid_start_row);
  item[11] = std::to_string(k.grid_start_col);
  item[12] = std::to_string(row1(p, d.outlet));            // watershed outlet row
  item[13] = std::to_string(col1(p, d.outlet));            // watershed outlet column
  item[14] = num(d.watershed_rasters * p.raster_ha(), 2);  // watershed area, ha
  item[15] = std::to_string(d.watershed_rasters);
  item[16] = std::to_string(p.network.channels.size());
  item[17] = std::to_string(k.cells.size());
  item[18] = std::to_string(k.reaches.size());
  item[19] = std::to_string(p.network.max_order);
  item[20] = num(lo, 2);                 // lowest watershed elevation, m
  item[21] = num(hi, 2);                 // highest, m
  item[22] = std::to_string(d.raised);   // rasters raised by filling
  item[23] = std::to_string(p.no_data);  // rasters without data
  item[24] = num(p.xll, 3);              // lower-left corner x
  item[25] = num(p.yll, 3);              // lower-left corner y
  item[kItemRows] = std::to_string(d.code.nrows);
  item[kItemCols] = std::to_string(d.code.ncols);
  // Three decimals keep the raster size to the millimetre; a side below 0.0005 m would come out as
  // 0.000.
  item[kItemResolution] = num(p.cellsize, 3);
  OutputFile out(path);
  // Item i stands on line i, so the reserved zeros have to be written too: leaving one out would
  // move the rows, columns and resolution away from the lines where the viewer looks for them.
  for (int i = 1; i <= kItems; ++i) {
    out.write(item[i]);
    out.put('\n');
  }
  out.close();
}

void write_netw_tab(const Project& p, const std::filesystem::path& path) {
  const Drainage& d = p.drainage;
  const Network& net = p.network;
  const double ha = p.raster_ha();
  OutputFile out(path);
  // The names follow the order of the values in the two record lines below, twelve on each; a
  // field added or moved there has to change here as well, along with the count of 24.
  static const char* const kFields[24] = {
      "record number",
      "Strahler order",
      "upstream end row",
      "upstream end column",
      "downstream end row",
      "downstream end column",
      "receiving channel index (0 at the outlet)",
      "first joining channel index (0 none)",
      "second joining channel index (0 none)",
      "channel length (m)",
      "upstream end elevation (m)",
      "downstream end elevation (m)",
      "channel slope (m/m)",
      "drainage area at the downstream end (ha)",
      "drainage area at the upstream end (ha)",
      "channel index",
      "channel rasters",
      "source area (ha)",
      "right bank area (ha)",
      "left bank area (ha)",
      "Shreve magnitude",
      "flow distance from the downstream end to the outlet (m)",
      "flow-vector code at the upstream end",
      "flow-vector code at the downstream end",
  };
  out.printf("Channel network table: %zu channels, critical source area %.4f ha (%u rasters)\n",
             net.channels.size(), net.threshold * ha, net.threshold);
  out.printf("Rows %d  columns %d  raster size %.3f m  source %s\n", d.code.nrows, d.code.ncols,
             p.cellsize, quotable(p.source).c_str());
  for (int f = 0; f < 24; ++f) out.printf("  field %2d: %s\n", f + 1, kFields[f]);
  // This is the 27th header line: two of description, 24 field names and this one. The first
  // channel follows directly.
  out.write("  24 fields per channel on two lines; the table ends with a line holding minus one\n");
  int record = 0;
  for (const Channel& ch : net.channels) {
    const double length_m = ch.length * p.cellsize;
    const double up_elev = d.elev[ch.head], down_elev = d.elev[ch.foot];
    // The record number counts lines from 1, while the channel's own index is field 16; the
    // receiving and joining fields hold channel indexes. The spaces between the formats keep
    // values apart even when one outgrows its width.
    out.printf("%6d %3d %6d %6d %6d %6d %7u %7u %7u %12.2f %10.3f %10.3f\n", ++record, ch.order,
               row1(p, ch.head), col1(p, ch.head), row1(p, ch.foot), col1(p, ch.foot), ch.receiving,
               ch.upstream[0], ch.upstream[1], length_m, up_elev, down_elev);
    out.printf("%10.6f %12.4f %12.4f %7u %7u %12.4f %12.4f %12.4f %7u %12.2f %2d %2d\n",
               reach_slope(up_elev - down_elev, length_m), d.uparea[ch.foot] * ha,
               d.uparea[ch.head] * ha, ch.index, ch.rasters, ch.area[kSourceArea] * ha,
               ch.area[kRightBank] * ha, ch.area[kLeftBank] * ha, ch.magnitude,
               ch.to_outlet * p.cellsize, d.code[ch.head], d.code[ch.foot]);
  }
  // Record numbers start at 1, so minus one in their place cannot be taken for a channel.
  out.write("-1\n");
  out.close();
}

// For amorphous subareas the file ends after the two grid start lines, as only square grid cells
// have a grid row and column to list.
void write_flowgraf(const Project& p, const std::filesystem::path& path) {
  const KalvorModel& k = p.kalvor;
  OutputFile out(path);
  // The grid start stands as two items on lines of their own.
  out.printf("%d\n%d\n", k.grid_start_row, k.grid_start_col);
  if (k.mode == KalvorMode::kSquareGrid)
    for (const KalvorCell& c : k.cells)
      out.printf("%8u %6d %6d %6d %6d\n", c.id, c.grid_row, c.grid_col, row1(p, c.outlet),
                 col1(p, c.outlet));
  out.close();
}

void write_kalvor_reach(const Project& p, const std::filesystem::path& path) {
  const KalvorModel& k = p.kalvor;
  const double ha = p.raster_ha();
  OutputFile out(path);
  out.printf("Kalvor reach table (%s)\n", mode_name(p));
  out.printf("source %s, raster size %.3f m\n", quotable(p.source).c_str(), p.cellsize);
  out.write("\n");
  out.write("   Reach  Recvng   Total  Outlet   Reach   Reach\n");
  out.write("      ID      ID    Area    Elev  Length   Slope\n");
  out.write("                     (h)     (m)     (m)   (m/m)\n");
  // The highest id is taken from the last reach, so the reaches must be in ascending order of id.
  // It is not the number of reaches, which differs if ids have gaps; without reaches it is 0.
  const uint32_t highest = k.reaches.empty() ? 0 : k.reaches.back().id;
  out.write(int_field(highest) + "\n");
  const std::string table = path.filename().string();
  for (const KalvorReach& r : k.reaches) {
    const double length_m = r.length * p.cellsize;
    const std::string row = "reach " + std::to_string(r.id);
    // Hands real_field the table, row and item along with the value, so that a value can be traced
    // to its place.
    auto field = [&](const char* item, double v, int decimals) {
      return real_field(v, decimals, {table, row, item});
    };
    // No separators are put between the fields: the columns depend on the widths that int_field
    // and real_field give, under headings 8 characters wide.
    out.write(int_field(r.id) + int_field(r.receiving) +
              field("total area", r.total_rasters * ha, 2) +
              field("outlet elevation", r.outlet_elev, 2) + field("reach length", length_m, 1) +
              field("reach slope", reach_slope(r.drop, length_m), 4) + "\n");
  }
  out.close();
}

void write_kalvor_cell(const Project& p, const std::filesystem::path& path) {
  const KalvorModel& k = p.kalvor;
  const double ha = p.raster_ha();
  OutputFile out(path);
  out.printf("Kalvor cell table (%s)\n", mode_name(p));
  out.printf("source %s, raster size %.3f m\n", quotable(p.source).c_str(), p.cellsize);
  out.write(
      "    Cell   Local    Cell    Cell    Mean     Min     Max Rasters Channel  Centre"
      "  Centre\n");
  out.write(
      "      ID    Area    Elev  Aspect   Slope    Elev    Elev         Rasters     Row"
      "     Col\n");
  out.write("             (h)     (m)   (deg)   (m/m)     (m)     (m)\n");
  out.write("\n");
  // Unlike the reach table, this line gives the number of cells, not the highest id.
  out.write(int_field(static_cast<long long>(k.cells.size())) + "\n");
  double area = 0, elev = 0, slope = 0, gx = 0, gy = 0, lo = 0, hi = 0, rasters = 0, chan = 0;
  bool first = true;
  const std::string table = path.filename().string();
  // Declared outside the loop because field captures it by reference: each call sees the name set
  // last, first that of a cell and finally that of the averages.
  std::string row;
  auto field = [&](const char* item, double v, int decimals) {
    return real_field(v, decimals, {table, row, item});
  };
  for (const KalvorCell& c : k.cells) {
    // Each cell must hold at least one raster, since the means below divide by n.
    const double n = c.rasters;
    row = "cell " + std::to_string(c.id);
    out.write(int_field(c.id) + field("local area", n * ha, 2) +
              field("mean elevation", c.elev_sum / n, 2) +
              field("aspect", aspect_degrees(c.grad_x, c.grad_y), 1) +
              field("mean slope", c.slope_sum / n, 4) + field("lowest elevation", c.elev_min, 2) +
              field("highest elevation", c.elev_max, 2) + int_field(c.rasters) +
              int_field(c.channel_rasters) + field("centre row", c.row_sum / n, 1) +
              field("centre column", c.col_sum / n, 1) + "\n");
    area += n * ha;
    // The sums are added up, not the cells' means, so large cells weigh more: 100 rasters at a
    // mean of 10 m and 300 at 20 m give 7000 / 400 = 17.5 m, not 15 m.
    elev += c.elev_sum;
    slope += c.slope_sum;
    // Gradients are added as vectors because angles cannot be averaged: equal slopes facing 350
    // and 10 degrees face 0 together, not 180.
    gx += c.grad_x;
    gy += c.grad_y;
    rasters += n;
    chan += c.channel_rasters;
    // The first cell replaces the starting zeros, which would otherwise stay as the lowest
    // elevation of land above sea level or the highest of land below it.
    lo = first ? c.elev_min : std::min<double>(lo, c.elev_min);
    hi = first ? c.elev_max : std::max<double>(hi, c.elev_max);
    first = false;
  }
  // Watershed averages, weighted by area; the raster counts are totals.
  const double cells = std::max<double>(1, static_cast<double>(k.cells.size()));
  // At least 1, like the cell count above, so that a project without cells gets averages of 0
  // instead of 0 / 0.
  const double total = std::max(1.0, rasters);
  row = "the watershed averages";
  // The label is 8 characters long and takes the place of the cell id, which keeps the columns
  // aligned. The local area is the mean per cell, and the line ends before the two centre columns.
  out.write("ws avg.:" + field("local area", area / cells, 2) +
            field("mean elevation", elev / total, 2) + field("aspect", aspect_degrees(gx, gy), 1) +
            field("mean slope", slope / total, 4) + field("lowest elevation", lo, 2) +
            field("highest elevation", hi, 2) + int_field(static_cast<long long>(rasters)) +
            int_field(static_cast<long long>(chan)) + "\n");
  out.close();
}

// Uses only the size of the flow code grid, not its values: the file is 3 bytes for each raster.
void write_ntgcod(const Project& p, const std::filesystem::path& path) {
  // Every raster starts with network code 1; a record is the digit, CR, LF.
  static constexpr char kRecord[3] = {'1', '\r', '\n'};
  const size_t n = p.drainage.code.size();
  std::vector<char> row(static_cast<size_t>(p.drainage.code.ncols) * sizeof kRecord);
  // Builds one raster row in advance, so the file takes one write per row: 4 columns make 12
  // bytes, the record four times over.
  for (size_t j = 0; j < row.size(); ++j) row[j] = kRecord[j % sizeof kRecord];
  OutputFile out(path);
  // Counts rasters, not bytes, so it advances by the columns of a row.
  for (size_t written = 0; written < n; written += p.drainage.code.ncols)
    out.write(row.data(), row.size());
  out.close();
}

}  // namespace terrain

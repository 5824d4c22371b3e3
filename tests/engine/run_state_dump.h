// A text dump of the whole state of a run: the watershed record, every field
// of every cell record with its lists, and the run-level tables. Field by
// field and by name, so the dump does not depend on how the records are laid
// out in memory; reals are written in hexadecimal (%a), so a dump compares
// bit for bit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "run/run.h"

namespace stormcalc::testing {

class StateDump {
 public:
  void f(const char* name, float v) { put(name, "%a", static_cast<double>(v)); }
  void f(const char* name, double v) { put(name, "%a", v); }
  void f(const char* name, int32_t v) { put(name, "%d", v); }
  void f(const char* name, bool v) { put(name, "%d", v ? 1 : 0); }
  template <std::size_t N>
  void f(const char* name, const float (&v)[N]) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  template <std::size_t N>
  void f(const char* name, const int32_t (&v)[N]) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  template <std::size_t N>
  void f(const char* name, const std::array<double, N>& v) {
    for (std::size_t k = 0; k < N; ++k) indexed(name, k, v[k]);
  }
  // A character field, every byte of it (what follows the terminator too).
  template <std::size_t N>
  void f(const char* name, const char (&v)[N]) {
    text_ += name;
    text_ += " =";
    for (char c : v) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", static_cast<unsigned char>(c));
      text_ += hex;
    }
    text_ += '\n';
  }
  void f(const char* name, const std::string& v) {
    text_ += name;
    text_ += " = [" + v + "]\n";
  }
  void f(const char* name, const unsigned char* bytes, std::size_t size) {
    text_ += name;
    text_ += " =";
    for (std::size_t k = 0; k < size; ++k) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02x", bytes[k]);
      text_ += hex;
    }
    text_ += '\n';
  }
  void heading(const std::string& title) { text_ += "== " + title + "\n"; }

  const std::string& text() const { return text_; }

 private:
  template <typename T>
  void indexed(const char* name, std::size_t k, T v) {
    const std::string indexed_name = std::string(name) + "[" + std::to_string(k) + "]";
    f(indexed_name.c_str(), v);
  }
  template <typename T>
  void put(const char* name, const char* format, T v) {
    char value[64];
    std::snprintf(value, sizeof value, format, v);
    text_ += name;
    text_ += " = ";
    text_ += value;
    text_ += '\n';
  }
  std::string text_;
};

inline void dump_watershed(StateDump& d, const WATERSHED_INFO& w) {
  d.heading("watershed");
  d.f("base_cell_area", w.base_cell_area);
  d.f("storm_rainfall", w.storm_rainfall);
  d.f("storm_ei", w.storm_ei);
  d.f("storm_type", w.storm_type);
  d.f("hydrology_method", w.hydrology_method);
  d.f("geomorphic_channels", w.geomorphic_channels);
  d.f("k_triangle", w.k_triangle);
  d.f("rising_fraction", w.rising_fraction);
  d.f("rainfall_n_conc", w.rainfall_n_conc);
  d.f("watershed_id", w.watershed_id);
  d.f("watershed_description", w.watershed_description);
  d.f("header_unused_int", w.header_unused_int);
  d.f("peak_factor_form", w.peak_factor_form);
  d.f("peak_factor_value", w.peak_factor_value);
  d.f("storm_unused", w.storm_unused);
}

inline void dump_channel(StateDump& d, const CHANNEL_INFO& ch) {
  d.f("chan_side_slope", ch.chan_side_slope);
  d.f("chan_slope", ch.chan_slope);
  d.f("chan_length", ch.chan_length);
  d.f("length_coeff", ch.length_coeff);
  d.f("length_exp", ch.length_exp);
  d.f("chan_depth", ch.chan_depth);
  d.f("depth_coeff", ch.depth_coeff);
  d.f("depth_exp", ch.depth_exp);
  d.f("chan_width", ch.chan_width);
  d.f("width_coeff", ch.width_coeff);
  d.f("width_exp", ch.width_exp);
  d.f("chan_mannings", ch.chan_mannings);
  d.f("decay_input_flag", ch.decay_input_flag);
  d.f("n_decay", ch.n_decay);
  d.f("p_decay", ch.p_decay);
  d.f("cod_decay", ch.cod_decay);
  d.f("channel_indicator", ch.channel_indicator);
  d.f("class_switches", ch.class_switches);
  d.f("segment_length", ch.segment_length);
  d.f("path_length", ch.path_length);
  d.f("duration", ch.duration);
  d.f("upstream_duration", ch.upstream_duration);
  d.f("default_depth_flag", ch.default_depth_flag);
  d.f("flow_depth", ch.flow_depth);
}

inline void dump_management(StateDump& d, const MANAGEMENT_INFO& m) {
  d.f("curve_number", m.curve_number);
  d.f("c_factor", m.c_factor);
  d.f("p_factor", m.p_factor);
  d.f("surface_condition", m.surface_condition);
  d.f("fertilizer_indicator", m.fertilizer_indicator);
  d.f("n_fertilizer", m.n_fertilizer);
  d.f("p_fertilizer", m.p_fertilizer);
  d.f("n_availability", m.n_availability);
  d.f("p_availability", m.p_availability);
  d.f("cod_factor", m.cod_factor);
}

inline void dump_slope_and_soil(StateDump& d, const SLOPE_INFO& sl, const SOIL_INFO& s) {
  d.f("ave_land_slope", sl.ave_land_slope);
  d.f("slope_shp_code", sl.slope_shp_code);
  d.f("slope_length", sl.slope_length);
  d.f("soils_erod_fact", s.soils_erod_fact);
  d.f("soil_id", s.soil_id);
  d.f("soil_n", s.soil_n);
  d.f("soil_p", s.soil_p);
  d.f("pore_water_n", s.pore_water_n);
  d.f("pore_water_p", s.pore_water_p);
  d.f("n_runoff_extraction", s.n_runoff_extraction);
  d.f("p_runoff_extraction", s.p_runoff_extraction);
  d.f("n_leach_extraction", s.n_leach_extraction);
  d.f("p_leach_extraction", s.p_leach_extraction);
  d.f("organic_matter", s.organic_matter);
}

inline void dump_runoff(StateDump& d, const RUNOFF_INFO& r) {
  d.f("runoff", r.runoff);
  d.f("overland_duration", r.overland_duration);
  d.f("sediment_in", r.sediment_in);
  d.f("sediment_yield", r.sediment_yield);
  d.f("impound_sediment", r.impound_sediment);
  d.f("N_runoff", r.N_runoff);
  d.f("P_runoff", r.P_runoff);
  d.f("COD_runoff", r.COD_runoff);
  d.f("soluble_n", r.soluble_n);
  d.f("soluble_p", r.soluble_p);
  d.f("soluble_cod", r.soluble_cod);
  d.f("eroded_sediment", r.eroded_sediment);
  d.f("time_sheet", r.time_sheet);
  d.f("time_shallow", r.time_shallow);
  d.f("upstream_time_concentration", r.upstream_time_concentration);
  d.f("time_channel", r.time_channel);
  d.f("time_concentration", r.time_concentration);
  d.f("tot_N_within_cell", r.tot_N_within_cell);
  d.f("tot_P_within_cell", r.tot_P_within_cell);
  d.f("attached_n", r.attached_n);
  d.f("attached_p", r.attached_p);
  d.f("impound_attached_n", r.impound_attached_n);
  d.f("impound_attached_p", r.impound_attached_p);
  d.f("impound_soluble_n", r.impound_soluble_n);
  d.f("impound_soluble_p", r.impound_soluble_p);
  d.f("impound_soluble_cod", r.impound_soluble_cod);
}

inline void dump_routing(StateDump& d, const ROUTING_INFO& r) {
  d.f("flow_length", r.flow_length);
  d.f("flow_length_d", r.flow_length_d);
  d.f("slope_length_sum", r.slope_length_sum);
  d.f("side_slope_sum", r.side_slope_sum);
  d.f("mannings_sum", r.mannings_sum);
  d.f("drainage_area", r.drainage_area);
  d.f("cn_area", r.cn_area);
  d.f("volume_in", r.volume_in);
  d.f("volume_out", r.volume_out);
  d.f("peak_in", r.peak_in);
  d.f("peak_out", r.peak_out);
  d.f("point_flow", r.point_flow);
  d.f("point_volume", r.point_volume);
}

inline void dump_pesticide_info(StateDump& d, const PESTICIDE_INFO& p) {
  d.f("timing", p.timing);
  d.f("days_to_storm", p.days_to_storm);
  d.f("application_rate", p.application_rate);
  d.f("application_efficiency", p.application_efficiency);
  d.f("incorporation_depth", p.incorporation_depth);
  d.f("incorporated_share", p.incorporated_share);
  d.f("foliar_interception", p.foliar_interception);
  d.f("soil_residue", p.soil_residue);
  d.f("foliar_residue", p.foliar_residue);
  d.f("runoff_concentration", p.runoff_concentration);
  d.f("soluble_pesticide", p.soluble_pesticide);
  d.f("soluble_share", p.soluble_share);
  d.f("leached_pesticide", p.leached_pesticide);
  d.f("leached_share", p.leached_share);
  d.f("sediment_concentration", p.sediment_concentration);
  d.f("enriched_concentration", p.enriched_concentration);
  d.f("attached_pesticide", p.attached_pesticide);
  d.f("attached_share", p.attached_share);
  d.f("soluble_pest_in", p.soluble_pest_in);
  d.f("sediment_pest_in", p.sediment_pest_in);
  d.f("soluble_pest", p.soluble_pest);
  d.f("sediment_pest", p.sediment_pest);
}

inline void dump_feedlot(StateDump& d, const FEEDLOT_INFO& f) {
  d.f("area1", f.area1);
  d.f("area1_cn", f.area1_cn);
  d.f("roofed_area", f.roofed_area);
  d.f("n_conc", f.n_conc);
  d.f("p_conc", f.p_conc);
  d.f("cod_conc", f.cod_conc);
  d.f("line2_number", f.line2_number);
  d.f("veg_removal_n", f.veg_removal_n);
  d.f("veg_removal_p", f.veg_removal_p);
  d.f("veg_removal_cod", f.veg_removal_cod);
  d.f("paved_removal_n", f.paved_removal_n);
  d.f("paved_removal_p", f.paved_removal_p);
  d.f("paved_removal_cod", f.paved_removal_cod);
  d.f("upslope_area", f.upslope_area);
  d.f("upslope_cn", f.upslope_cn);
  d.f("adjacent_area", f.adjacent_area);
  d.f("adjacent_cn", f.adjacent_cn);
  d.f("buffer_slope", f.buffer_slope);
  d.f("buffer_surface_condition", f.buffer_surface_condition);
  d.f("buffer_slope_length", f.buffer_slope_length);
  d.f("factor_area", f.factor_area);
  d.f("factor_cod", f.factor_cod);
  d.f("factor_p", f.factor_p);
  d.f("factor_n", f.factor_n);
  d.f("feedlot_number", f.feedlot_number);
  d.f("out_n_conc", f.out_n_conc);
  d.f("out_p_conc", f.out_p_conc);
  d.f("out_cod_conc", f.out_cod_conc);
  d.f("n_mass", f.n_mass);
  d.f("p_mass", f.p_mass);
  d.f("cod_mass", f.cod_mass);
  d.f("rating", f.rating);
}

inline void dump_cell(StateDump& d, const COLLUMN_INFO& c, int position) {
  d.heading("cell " + std::to_string(position));
  d.f("col_number", c.col_number);
  d.f("cell_division", c.cell_division);
  d.f("rec_cell", c.rec_cell);
  d.f("rec_cell_division", c.rec_cell_division);
  d.f("flow_direction", c.flow_direction);
  d.f("feedlot_count", c.feedlot_count);
  d.f("impoundment_count", c.impoundment_count);
  d.f("pesticide_indicator", c.pesticide_indicator);
  d.f("rec_cell_position", c.rec_cell_position);
  d.f("cells_flowing_in", c.cells_flowing_in);
  d.f("cell_area", c.cell_area);
  d.f("area_not_terraced", c.area_not_terraced);
  d.f("overland_mannings", c.overland_mannings);
  dump_routing(d, c.routing);
  dump_channel(d, c.channel);
  dump_management(d, c.management);
  dump_slope_and_soil(d, c.slope, c.soil);
  dump_runoff(d, c.runoff);
  dump_pesticide_info(d, c.pesticide);
  for (const FEEDLOT_INFO& f : c.feedlots) {
    d.heading("feedlot");
    dump_feedlot(d, f);
  }
  for (const NONFEEDLOT_INFO& p : c.point_sources) {
    d.heading("point source");
    d.f("discharge", p.discharge);
    d.f("n_conc", p.n_conc);
    d.f("p_conc", p.p_conc);
    d.f("cod_conc", p.cod_conc);
    d.f("top_entry", p.top_entry);
  }
  for (const IMPOUNDMENT_INFO& imp : c.impoundments) {
    d.heading("impoundment");
    d.f("impoundment_area", imp.impoundment_area);
    d.f("pipe_diameter", imp.pipe_diameter);
    d.f("infiltration", imp.infiltration);
    d.f("pond_peak_flow", imp.pond_peak_flow);
    d.f("pond_volume", imp.pond_volume);
    d.f("sediment_out", imp.sediment_out);
    d.f("pond_duration", imp.pond_duration);
  }
  if (c.feedlot_totals) {
    d.heading("feedlot totals");
    d.f("n_total", c.feedlot_totals->n_total);
    d.f("p_total", c.feedlot_totals->p_total);
    d.f("cod_total", c.feedlot_totals->cod_total);
  }
  for (const GULLY_INFO& g : c.gullies) {
    d.heading("gully");
    d.f("gully_erosion", g.gully_erosion);
    d.f("gully_soil_type", g.gully_soil_type);
    d.f("gully_n", g.gully_n);
    d.f("gully_p", g.gully_p);
  }
  std::string sources = "source_cells =";
  for (const SOURCE_CELL& s : c.source_cells) sources += " " + std::to_string(s.position);
  d.heading(sources);
}

inline void dump_sediment_state(StateDump& d, const SedimentState& s) {
  d.heading("sediment state");
  d.f("supply_increments", int32_t{s.supply_increments});
  d.f("available", s.available);
  d.f("inflow_rate", s.inflow_rate);
  d.f("shear_ratio", s.shear_ratio);
  d.f("efficiency", s.efficiency);
  d.f("capacity", s.capacity);
  d.f("inflow_per_width", s.inflow_per_width);
  d.f("outflow_per_width", s.outflow_per_width);
  d.f("proportionality", s.proportionality);
  d.f("shear_velocity", s.shear_velocity);
  d.f("deposition_number", s.deposition_number);
  d.f("increment_yield", s.increment_yield);
  d.f("yield", s.yield);
  d.f("channel_erosion", s.channel_erosion);
  d.f("sediment_in_tons", s.sediment_in_tons);
  d.f("class_weight", s.class_weight);
  d.f("cumulative_channel_erosion", s.cumulative_channel_erosion);
  d.f("total_channel_erosion", s.total_channel_erosion);
  d.f("total_area_erosion", s.total_area_erosion);
}

inline void dump_binary_records(StateDump& d, const BinaryRecords& b) {
  d.heading("binary records");
  d.f("cell_hydrology", b.cell_hydrology.data(), b.cell_hydrology.size());
  d.f("cell_impoundment", b.cell_impoundment.data(), b.cell_impoundment.size());
  d.f("routed_hydrology", b.routed_hydrology.data(), b.routed_hydrology.size());
  d.f("point_source", b.point_source.data(), b.point_source.size());
  d.f("impoundment_increment", b.impoundment_increment.data(), b.impoundment_increment.size());
  d.f("cell_source", b.cell_source.data(), b.cell_source.size());
  d.f("routed_source", b.routed_source.data(), b.routed_source.size());
  d.f("cell_pesticide", b.cell_pesticide.data(), b.cell_pesticide.size());
  d.f("routed_pesticide", b.routed_pesticide.data(), b.routed_pesticide.size());
}

// Everything the run holds, cell table slots 0 to N + 1 included.
inline std::string dump_run_state(const Run& run) {
  StateDump d;
  d.heading("run");
  d.f("num_cells", run.num_cells);
  d.f("outlet_cell", run.outlet_cell);
  std::string sinkholes = "sinkholes =";
  for (const SOURCE_CELL& s : run.sinkholes) sinkholes += " " + std::to_string(s.position);
  d.heading(sinkholes);
  d.f("watershed_upland_erosion", run.watershed_upland_erosion);
  d.f("watershed_gully_erosion", run.watershed_gully_erosion);
  d.f("outlet_sediment", run.outlet_sediment);
  const Switches& s = run.switches;
  d.f("gis", s.gis);
  d.f("source_accounting", s.source_accounting);
  d.f("hydrograph_listing", s.hydrograph_listing);
  d.f("erosion_method", int32_t{s.erosion_method});
  d.f("error_check", s.error_check);
  d.f("source_control", s.source_control);
  d.f("binary_files", s.binary_files);
  d.f("control_unused1", s.control_unused1);
  d.f("control_unused2", s.control_unused2);
  d.f("pesticide_files", s.pesticide_files);
  dump_watershed(d, run.watershed);
  if (run.pesticide) {
    const PESTICIDE_DATA& p = *run.pesticide;
    d.heading("pesticide data");
    d.f("name", p.name);
    d.f("soil_half_life", p.soil_half_life);
    d.f("water_solubility", p.water_solubility);
    d.f("organic_carbon_sorption", p.organic_carbon_sorption);
    d.f("washoff_threshold", p.washoff_threshold);
    d.f("washoff_share", p.washoff_share);
    d.f("foliar_half_life", p.foliar_half_life);
  }
  for (std::size_t k = 0; k < run.verification.water.size(); ++k) {
    const WaterTableColumn& w = run.verification.water[k];
    d.heading("water table column " + std::to_string(k));
    d.f("cell_number", w.cell_number);
    d.f("total_cell_area", w.total_cell_area);
    d.f("receiving_cell", w.receiving_cell);
    d.f("feedlot_area", w.feedlot_area);
    d.f("impoundment_area", w.impoundment_area);
  }
  dump_sediment_state(d, run.sediment);
  dump_binary_records(d, run.binary);
  for (std::size_t i = 0; i < run.cells.size(); ++i) {
    dump_cell(d, run.cells[i], static_cast<int>(i));
  }
  return d.text();
}

}  // namespace stormcalc::testing

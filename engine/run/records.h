// In-memory records of a watershed run: one watershed record and, per cell,
// a COLLUMN_INFO with the records it owns. Every field starts at zero; chained
// lists are vectors kept in input order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace stormcalc {

// Particle classes are 1..5 (clay, silt, small aggregate, large aggregate,
// sand); arrays sized kClassSlots leave entry 0 unused.
inline constexpr int kParticleClasses = 5;
inline constexpr int kClassSlots = kParticleClasses + 1;

struct WATERSHED_INFO {
  float base_cell_area = 0;              // acres, area of an undivided cell
  float storm_rainfall = 0;              // inches
  float storm_ei = 0;                    // USLE storm energy-intensity
  char storm_type[4] = {};               // storm type word, at most 3 characters
  int32_t hydrology_method = 0;          // 1 own overland/peak-rate methods, else TR-55
  int32_t geomorphic_channels = 0;       // 1 channel size from drainage area, 0 from input
  float k_triangle = 0;                  // peak rate factor of the triangular hydrograph
  float rising_fraction = 0;             // k_triangle / 1290.6
  float rainfall_n_conc = 0;             // ppm nitrogen in rainfall
  char watershed_id[100] = {};           // header line 3, with its line feed
  char watershed_description[100] = {};  // header line 4, not used further
  int32_t header_unused_int = 0;         // second value of header line 5, kept, not used
  int32_t peak_factor_form = 0;          // 0: peak factor given as percent, else as the factor
  float peak_factor_value = 0;           // as read on header line 5
  float storm_unused = 0;                // third value of header line 6, kept, not used
};

struct CHANNEL_INFO {
  float chan_side_slope = 0;  // percent
  float chan_slope = 0;       // percent
  float chan_length = 0;      // feet, in the cell
  float length_coeff = 0;     // geomorphic length = coeff * A^exp, A acres
  float length_exp = 0;
  float chan_depth = 0;   // feet
  float depth_coeff = 0;  // geomorphic depth relation
  float depth_exp = 0;
  float chan_width = 0;   // feet, top width
  float width_coeff = 0;  // geomorphic width relation
  float width_exp = 0;
  float chan_mannings = 0;        // Manning roughness
  int32_t decay_input_flag = 0;   // 1: the three decay factors come from the input
  float n_decay = 0;              // percent, soluble nitrogen decay in the channel
  float p_decay = 0;              // percent, soluble phosphorus decay
  float cod_decay = 0;            // percent, COD decay
  int32_t channel_indicator = 0;  // 0 water cell, 1 no channel (overland), else channel
  int32_t class_switches[kParticleClasses] = {};  // per particle class, transport switches
  float segment_length = 0;                       // feet, TR-55 channel segment
  float path_length = 0;                          // feet, from top of watershed to bottom of cell
  float duration = 0;            // seconds, hydrograph duration at the bottom of the cell
  float upstream_duration = 0;   // seconds, largest duration among source cells
  float default_depth_flag = 0;  // 1.0 when default depth 0.5 set; later outflow depth (ft)
  float flow_depth = 0;          // feet
};

struct MANAGEMENT_INFO {
  float curve_number = 0;            // dimensionless runoff curve number
  float c_factor = 0;                // USLE cropping factor
  float p_factor = 0;                // USLE practice factor
  float surface_condition = 0;       // surface condition constant
  int32_t fertilizer_indicator = 0;  // > 0: fertilizer line present
  float n_fertilizer = 0;            // lb/acre
  float p_fertilizer = 0;            // lb/acre
  int32_t n_availability = 0;        // percent
  int32_t p_availability = 0;        // percent
  int32_t cod_factor = 0;            // ppm COD in runoff
};

struct SLOPE_INFO {
  float ave_land_slope = 0;    // percent; as read, bare-soil CN x 1000 + slope
  int32_t slope_shp_code = 0;  // 1..3
  int32_t slope_length = 0;    // whole feet
};

struct SOIL_INFO {
  float soils_erod_fact = 0;  // USLE erodibility K
  int32_t soil_id = 0;        // 1 sand, 2 silt, 3 clay, 4 peat, 5 water
  float soil_n = 0;           // nutrient content of the soil
  float soil_p = 0;
  float pore_water_n = 0;         // ppm
  float pore_water_p = 0;         // ppm
  float n_runoff_extraction = 0;  // coefficient
  float p_runoff_extraction = 0;
  float n_leach_extraction = 0;
  float p_leach_extraction = 0;
  int32_t organic_matter = 0;  // percent
};

struct RUNOFF_INFO {
  float runoff = 0;                          // inches
  float overland_duration = 0;               // seconds
  float sediment_in[kClassSlots] = {};       // pounds by class 1..5
  float sediment_yield[kClassSlots] = {};    // tons by class 1..5
  float impound_sediment[kClassSlots] = {};  // tons by class 1..5
  float N_runoff = 0;                        // lb/acre soluble nitrogen in runoff
  float P_runoff = 0;                        // lb/acre
  float COD_runoff = 0;                      // lb/acre
  float soluble_n = 0;                       // pounds, own plus source cells'
  float soluble_p = 0;                       // pounds
  float soluble_cod = 0;                     // pounds
  float eroded_sediment = 0;                 // pounds, upland erosion of the cell
  float time_sheet = 0;                      // hours
  float time_shallow = 0;                    // hours
  float upstream_time_concentration = 0;     // hours
  float time_channel = 0;                    // hours
  float time_concentration = 0;              // hours
  float tot_N_within_cell = 0;               // pounds sediment-attached N generated
  float tot_P_within_cell = 0;               // pounds
  float attached_n = 0;                      // pounds leaving the cell
  float attached_p = 0;                      // pounds
  float impound_attached_n = 0;              // pounds, impounded share
  float impound_attached_p = 0;              // pounds
  float impound_soluble_n = 0;               // pounds, impounded share
  float impound_soluble_p = 0;               // pounds
  float impound_soluble_cod = 0;             // pounds
};

struct ROUTING_INFO {
  float flow_length = 0;       // feet, longest flow length to bottom of cell
  double flow_length_d = 0;    // feet, same in double precision
  float slope_length_sum = 0;  // sum of channel length x channel slope
  double side_slope_sum = 0;   // sum of channel length x side slope
  double mannings_sum = 0;     // sum of channel length x Manning roughness
  float drainage_area = 0;     // acres; in loop 1a the overland area from upslope
  double cn_area = 0;          // sum of CN x area over the drainage area
  double volume_in = 0;        // cubic feet from source cells; in loop 1a inch-acres
  double volume_out = 0;       // cubic feet leaving; in loop 1a bare-soil inch-acres
  float peak_in = 0;           // cfs, sum of source cells' peaks
  float peak_out = 0;          // cfs at the bottom of the cell
  float point_flow = 0;        // cfs, point-source discharge in the flow path
  float point_volume = 0;      // cubic feet, point-source volume in the flow path
};

// A point source other than a feedlot.
struct NONFEEDLOT_INFO {
  float discharge = 0;    // cfs, water discharge q
  float n_conc = 0;       // ppm nitrogen
  float p_conc = 0;       // ppm phosphorus
  float cod_conc = 0;     // ppm COD
  int32_t top_entry = 0;  // non-zero: enters at the top of the cell
};

inline constexpr int kFeedlotAreaParts = 6;
inline constexpr int kFeedlotBuffers = 3;

struct FEEDLOT_INFO {
  // line 1
  float area1 = 0;        // acres, feedlot area A1
  float area1_cn = 0;     // curve number of A1
  float roofed_area = 0;  // acres, area whose runoff equals the rainfall
  float n_conc = 0;       // ppm nitrogen of feedlot runoff (c_N)
  float p_conc = 0;       // ppm phosphorus (c_P)
  float cod_conc = 0;     // ppm COD (c_COD)
  // line 2
  int32_t line2_number = 0;     // whole number on the second line
  float veg_removal_n = 0;      // percent removal by vegetated buffers (R_N); <= 0 computed
  float veg_removal_p = 0;      // percent (R_P)
  float veg_removal_cod = 0;    // percent (R_COD)
  float paved_removal_n = 0;    // percent removal by paved buffers (S_N)
  float paved_removal_p = 0;    // percent (S_P)
  float paved_removal_cod = 0;  // percent (S_COD)
  // lines 3..8: upslope and adjacent area parts
  float upslope_area[kFeedlotAreaParts] = {};   // acres
  float upslope_cn[kFeedlotAreaParts] = {};     // curve number
  float adjacent_area[kFeedlotAreaParts] = {};  // acres
  float adjacent_cn[kFeedlotAreaParts] = {};    // curve number
  // lines 9..11: buffers
  float buffer_slope[kFeedlotBuffers] = {};              // percent
  float buffer_surface_condition[kFeedlotBuffers] = {};  // surface condition constant
  int32_t buffer_slope_length[kFeedlotBuffers] = {};     // whole feet
  // lines 12..14: area factors
  float factor_area[kFeedlotBuffers] = {};  // acres a_k
  float factor_cod[kFeedlotBuffers] = {};   // f_COD,k
  float factor_p[kFeedlotBuffers] = {};     // f_P,k
  float factor_n[kFeedlotBuffers] = {};     // f_N,k
  // results
  int32_t feedlot_number = 0;  // number within the cell
  float out_n_conc = 0;        // ppm in the outflow
  float out_p_conc = 0;        // ppm
  float out_cod_conc = 0;      // ppm
  float n_mass = 0;            // pounds
  float p_mass = 0;            // pounds
  float cod_mass = 0;          // pounds
  int32_t rating = 0;          // pollution rating
};

struct FEEDLOT_TOTALS {
  float n_total = 0;    // pounds, sum of the cell's feedlot nitrogen
  float p_total = 0;    // pounds
  float cod_total = 0;  // pounds
};

struct IMPOUNDMENT_INFO {
  float impoundment_area = 0;            // acres drained by the pond
  float pipe_diameter = 0;               // inches, outlet pipe
  float infiltration = 0;                // pond infiltration rate; 0 = soil default
  float pond_peak_flow = 0;              // cfs release rate
  float pond_volume = 0;                 // cubic feet stored
  float sediment_out[kClassSlots] = {};  // tons leaving by class 1..5
  float pond_duration = 0;               // seconds of release
};

struct GULLY_INFO {
  int32_t gully_erosion = 0;    // whole tons
  int32_t gully_soil_type = 0;  // row of the particle-class table
  float gully_n = 0;            // gully nitrogen content
  float gully_p = 0;            // gully phosphorus content
};

struct SOURCE_CELL {
  int32_t position = 0;  // table position of the cell
};

// One per cell. Values 1..9 in the order of the pesticide input lines.
struct PESTICIDE_INFO {
  float timing = 0;                  // value 1; > 2: foliar residue decays
  float days_to_storm = 0;           // value 2, days between application and storm
  float application_rate = 0;        // value 3, lb/acre
  float application_efficiency = 0;  // value 4, percent
  float incorporation_depth = 0;     // value 5; > 0 incorporation applies
  float incorporated_share = 0;      // value 6, percent
  float foliar_interception = 0;     // value 7, percent
  float soil_residue = 0;            // value 8, lb/acre before the storm
  float foliar_residue = 0;          // value 9, lb/acre before the storm
  // results of the cell routine
  float runoff_concentration = 0;    // ppm in runoff water
  float soluble_pesticide = 0;       // pounds
  float soluble_share = 0;           // percent of application
  float leached_pesticide = 0;       // lb/acre
  float leached_share = 0;           // percent
  float sediment_concentration = 0;  // c_s
  float enriched_concentration = 0;  // c_e
  float attached_pesticide = 0;      // pounds
  float attached_share = 0;          // percent
  // routing, pounds: arriving at the cell and passed on by it
  float soluble_pest_in = 0;
  float sediment_pest_in = 0;
  float soluble_pest = 0;
  float sediment_pest = 0;
};

// The one pesticide of a run; the last cell with pesticide lines sets it.
struct PESTICIDE_DATA {
  std::string name;                   // one word
  float soil_half_life = 0;           // days
  float water_solubility = 0;         // ppm
  float organic_carbon_sorption = 0;  // Koc
  float washoff_threshold = 0;        // inches of rainfall
  float washoff_share = 0;            // percent
  float foliar_half_life = 0;         // days
};

// One per cell (the double L is the record's established name).
struct COLLUMN_INFO {
  int32_t col_number = 0;         // cell number
  int32_t cell_division = 0;      // three-digit subdivision code, digits 0..4
  int32_t rec_cell = 0;           // receiving cell number
  int32_t rec_cell_division = 0;  // subdivision code of the receiving cell
  int32_t flow_direction = 0;     // 1..8, odd along the grid, even diagonal
  int32_t feedlot_count = 0;      // feedlot and point-source entries
  int32_t impoundment_count = 0;
  int32_t pesticide_indicator = 0;  // > 0: pesticide lines present
  int32_t rec_cell_position = 0;    // 0 sinkhole, 1..N a cell, N+1 outside
  int32_t cells_flowing_in = 0;
  float cell_area = 0;          // acres
  float area_not_terraced = 0;  // acres outside impoundments
  float overland_mannings = 0;  // overland Manning roughness
  ROUTING_INFO routing;
  std::vector<FEEDLOT_INFO> feedlots;
  std::vector<NONFEEDLOT_INFO> point_sources;
  std::vector<IMPOUNDMENT_INFO> impoundments;
  std::optional<FEEDLOT_TOTALS> feedlot_totals;
  CHANNEL_INFO channel;
  MANAGEMENT_INFO management;
  SLOPE_INFO slope;
  SOIL_INFO soil;
  RUNOFF_INFO runoff;
  PESTICIDE_INFO pesticide;
  std::vector<GULLY_INFO> gullies;
  std::vector<SOURCE_CELL> source_cells;  // ascending positions
};

}  // namespace stormcalc

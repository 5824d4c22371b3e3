// Field tables of the in-memory records: every member of a record once, by
// name and member pointer, in declaration order, and the record's name. Code
// that walks a whole record (the run-state dump of the regression goldens)
// goes through these tables instead of naming each member again. The checks
// at the end hold each table to its record at compile time: as many fields
// as the record has members, laid out in table order to the record's size,
// so a member added to a record and not to its table does not compile.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>

#include "run/binary_record.h"
#include "run/records.h"
#include "run/run.h"
#include "run/sediment_state.h"

namespace stormcalc::fields {

// Describes record types as compile-time tuples that pair a member's name with its member pointer,
// and walks a record through its tuple. field() builds the entries, each FieldsOf specialisation
// gathers them under the record's name, and for_each_field hands them to a visitor in order. The
// detail templates work out how many members a record has and what size its table implies, and the
// assertions at the end compare both with the real record. A specialisation must stand before its
// first use, and the entry macro exists only between its definition and its #undef.
template <typename Record, typename Member_>
struct Field {
  using Member = Member_;
  // Not owned; the tables point it at string literals, which last for the whole program.
  const char* name;
  // Names a member without naming an object, so one table serves any number of records; it is
  // joined to a record with .* when walked.
  Member Record::*member;
};

// Both types are deduced from the member pointer, so a table entry need not state the member's
// type and follows it when it changes.
template <typename Record, typename Member>
constexpr Field<Record, Member> field(const char* name, Member Record::*member) {
  return {name, member};
}

// FieldsOf<R>::kName and FieldsOf<R>::kFields (a tuple of Field) for each
// record type R that has a table.
template <typename Record>
struct FieldsOf;

// FieldsOf is only declared for the general case, so a type without a table makes the requirement
// false instead of causing an error. This lets code ask at compile time whether a value has a
// table of its own.
template <typename T>
concept Record = requires {
  FieldsOf<T>::kName;
  FieldsOf<T>::kFields;
};

// Calls visit(name, value) for each field of `record`, in table order.
template <typename R, typename Visit>
requires Record<std::remove_const_t<R>>
void for_each_field(R& record, Visit&& visit) {
  // The fold over the comma operator runs left to right, which is what fixes the visiting order.
  // The visitor gets each member by reference, const if the record is const, and must accept the
  // type of each field. A member that is itself a record arrives as one value; going into it is
  // left to the visitor.
  std::apply([&](const auto&... f) { (visit(f.name, record.*(f.member)), ...); },
             FieldsOf<std::remove_const_t<R>>::kFields);
}

// Needs an alias R for the record in the scope where it is used, which is why each specialisation
// begins with one. The # operator makes the name from the same token as the pointer, so the two
// cannot drift apart when a member is renamed.
#define STORMCALC_FIELD(member) field(#member, &R::member)

// To add a member, put its entry here at the place it has in the record. The checks below compare
// count and size, so the order of neighbours with the same size has to be kept by hand.
template <>
struct FieldsOf<WATERSHED_INFO> {
  using R = WATERSHED_INFO;
  // A static constexpr member is implicitly inline, so the header can be included in many source
  // files without duplicate definitions.
  static constexpr const char* kName = "watershed";
  // Members called unused, here header_unused_int and storm_unused, need entries as well: leaving
  // them out would make the table shorter than the record's member count and stop the build.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(base_cell_area), STORMCALC_FIELD(storm_rainfall), STORMCALC_FIELD(storm_ei),
      STORMCALC_FIELD(storm_type), STORMCALC_FIELD(hydrology_method),
      STORMCALC_FIELD(geomorphic_channels), STORMCALC_FIELD(k_triangle),
      STORMCALC_FIELD(rising_fraction), STORMCALC_FIELD(rainfall_n_conc),
      STORMCALC_FIELD(watershed_id), STORMCALC_FIELD(watershed_description),
      STORMCALC_FIELD(header_unused_int), STORMCALC_FIELD(peak_factor_form),
      STORMCALC_FIELD(peak_factor_value), STORMCALC_FIELD(storm_unused));
};

template <>
struct FieldsOf<CHANNEL_INFO> {
  using R = CHANNEL_INFO;
  static constexpr const char* kName = "channel";
  // The coefficient and exponent entries follow the value they are named after, as in chan_length,
  // length_coeff, length_exp; a new one goes where the record has it, not at the end of the table.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(chan_side_slope), STORMCALC_FIELD(chan_slope), STORMCALC_FIELD(chan_length),
      STORMCALC_FIELD(length_coeff), STORMCALC_FIELD(length_exp), STORMCALC_FIELD(chan_depth),
      STORMCALC_FIELD(depth_coeff), STORMCALC_FIELD(depth_exp), STORMCALC_FIELD(chan_width),
      STORMCALC_FIELD(width_coeff), STORMCALC_FIELD(width_exp), STORMCALC_FIELD(chan_mannings),
      STORMCALC_FIELD(decay_input_flag), STORMCALC_FIELD(n_decay), STORMCALC_FIELD(p_decay),
      STORMCALC_FIELD(cod_decay), STORMCALC_FIELD(channel_indicator),
      STORMCALC_FIELD(class_switches), STORMCALC_FIELD(segment_length),
      STORMCALC_FIELD(path_length), STORMCALC_FIELD(duration), STORMCALC_FIELD(upstream_duration),
      STORMCALC_FIELD(default_depth_flag), STORMCALC_FIELD(flow_depth));
};

template <>
struct FieldsOf<MANAGEMENT_INFO> {
  using R = MANAGEMENT_INFO;
  static constexpr const char* kName = "management";
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(curve_number), STORMCALC_FIELD(c_factor), STORMCALC_FIELD(p_factor),
      STORMCALC_FIELD(surface_condition), STORMCALC_FIELD(fertilizer_indicator),
      STORMCALC_FIELD(n_fertilizer), STORMCALC_FIELD(p_fertilizer), STORMCALC_FIELD(n_availability),
      STORMCALC_FIELD(p_availability), STORMCALC_FIELD(cod_factor));
};

template <>
struct FieldsOf<SLOPE_INFO> {
  using R = SLOPE_INFO;
  static constexpr const char* kName = "slope";
  static constexpr auto kFields =
      std::make_tuple(STORMCALC_FIELD(ave_land_slope), STORMCALC_FIELD(slope_shp_code),
                      STORMCALC_FIELD(slope_length));
};

template <>
struct FieldsOf<SOIL_INFO> {
  using R = SOIL_INFO;
  static constexpr const char* kName = "soil";
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(soils_erod_fact), STORMCALC_FIELD(soil_id), STORMCALC_FIELD(soil_n),
      STORMCALC_FIELD(soil_p), STORMCALC_FIELD(pore_water_n), STORMCALC_FIELD(pore_water_p),
      STORMCALC_FIELD(n_runoff_extraction), STORMCALC_FIELD(p_runoff_extraction),
      STORMCALC_FIELD(n_leach_extraction), STORMCALC_FIELD(p_leach_extraction),
      STORMCALC_FIELD(organic_matter));
};

template <>
struct FieldsOf<RUNOFF_INFO> {
  using R = RUNOFF_INFO;
  static constexpr const char* kName = "runoff";
  // Names keep the exact spelling of the members, so upper case N_runoff stands beside lower case
  // soluble_n, and a search by name has to match the case.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(runoff), STORMCALC_FIELD(overland_duration), STORMCALC_FIELD(sediment_in),
      STORMCALC_FIELD(sediment_yield), STORMCALC_FIELD(impound_sediment), STORMCALC_FIELD(N_runoff),
      STORMCALC_FIELD(P_runoff), STORMCALC_FIELD(COD_runoff), STORMCALC_FIELD(soluble_n),
      STORMCALC_FIELD(soluble_p), STORMCALC_FIELD(soluble_cod), STORMCALC_FIELD(eroded_sediment),
      STORMCALC_FIELD(time_sheet), STORMCALC_FIELD(time_shallow),
      STORMCALC_FIELD(upstream_time_concentration), STORMCALC_FIELD(time_channel),
      STORMCALC_FIELD(time_concentration), STORMCALC_FIELD(tot_N_within_cell),
      STORMCALC_FIELD(tot_P_within_cell), STORMCALC_FIELD(attached_n), STORMCALC_FIELD(attached_p),
      STORMCALC_FIELD(impound_attached_n), STORMCALC_FIELD(impound_attached_p),
      STORMCALC_FIELD(impound_soluble_n), STORMCALC_FIELD(impound_soluble_p),
      STORMCALC_FIELD(impound_soluble_cod));
};

template <>
struct FieldsOf<ROUTING_INFO> {
  using R = ROUTING_INFO;
  static constexpr const char* kName = "routing";
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(flow_length), STORMCALC_FIELD(flow_length_d),
      STORMCALC_FIELD(slope_length_sum), STORMCALC_FIELD(side_slope_sum),
      STORMCALC_FIELD(mannings_sum), STORMCALC_FIELD(drainage_area), STORMCALC_FIELD(cn_area),
      STORMCALC_FIELD(volume_in), STORMCALC_FIELD(volume_out), STORMCALC_FIELD(peak_in),
      STORMCALC_FIELD(peak_out), STORMCALC_FIELD(point_flow), STORMCALC_FIELD(point_volume));
};

template <>
struct FieldsOf<NONFEEDLOT_INFO> {
  using R = NONFEEDLOT_INFO;
  // This text, not the type's name, is what code reading kName sees, so changing it changes what
  // such code prints or compares.
  static constexpr const char* kName = "point source";
  static constexpr auto kFields =
      std::make_tuple(STORMCALC_FIELD(discharge), STORMCALC_FIELD(n_conc), STORMCALC_FIELD(p_conc),
                      STORMCALC_FIELD(cod_conc), STORMCALC_FIELD(top_entry));
};

template <>
struct FieldsOf<FEEDLOT_INFO> {
  using R = FEEDLOT_INFO;
  static constexpr const char* kName = "feedlot";
  // Field names are unique only within one record: n_conc, p_conc and cod_conc also occur in the
  // point source table. A walker that reports fields needs the record's name as well to tell them
  // apart.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(area1), STORMCALC_FIELD(area1_cn), STORMCALC_FIELD(roofed_area),
      STORMCALC_FIELD(n_conc), STORMCALC_FIELD(p_conc), STORMCALC_FIELD(cod_conc),
      STORMCALC_FIELD(line2_number), STORMCALC_FIELD(veg_removal_n), STORMCALC_FIELD(veg_removal_p),
      STORMCALC_FIELD(veg_removal_cod), STORMCALC_FIELD(paved_removal_n),
      STORMCALC_FIELD(paved_removal_p), STORMCALC_FIELD(paved_removal_cod),
      STORMCALC_FIELD(upslope_area), STORMCALC_FIELD(upslope_cn), STORMCALC_FIELD(adjacent_area),
      STORMCALC_FIELD(adjacent_cn), STORMCALC_FIELD(buffer_slope),
      STORMCALC_FIELD(buffer_surface_condition), STORMCALC_FIELD(buffer_slope_length),
      STORMCALC_FIELD(factor_area), STORMCALC_FIELD(factor_cod), STORMCALC_FIELD(factor_p),
      STORMCALC_FIELD(factor_n), STORMCALC_FIELD(feedlot_number), STORMCALC_FIELD(out_n_conc),
      STORMCALC_FIELD(out_p_conc), STORMCALC_FIELD(out_cod_conc), STORMCALC_FIELD(n_mass),
      STORMCALC_FIELD(p_mass), STORMCALC_FIELD(cod_mass), STORMCALC_FIELD(rating));
};

template <>
struct FieldsOf<FEEDLOT_TOTALS> {
  using R = FEEDLOT_TOTALS;
  static constexpr const char* kName = "feedlot totals";
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(n_total), STORMCALC_FIELD(p_total), STORMCALC_FIELD(cod_total));
};

template <>
struct FieldsOf<IMPOUNDMENT_INFO> {
  using R = IMPOUNDMENT_INFO;
  static constexpr const char* kName = "impoundment";
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(impoundment_area), STORMCALC_FIELD(pipe_diameter),
      STORMCALC_FIELD(infiltration), STORMCALC_FIELD(pond_peak_flow), STORMCALC_FIELD(pond_volume),
      STORMCALC_FIELD(sediment_out), STORMCALC_FIELD(pond_duration));
};

template <>
struct FieldsOf<GULLY_INFO> {
  using R = GULLY_INFO;
  static constexpr const char* kName = "gully";
  static constexpr auto kFields =
      std::make_tuple(STORMCALC_FIELD(gully_erosion), STORMCALC_FIELD(gully_soil_type),
                      STORMCALC_FIELD(gully_n), STORMCALC_FIELD(gully_p));
};

template <>
struct FieldsOf<SOURCE_CELL> {
  using R = SOURCE_CELL;
  static constexpr const char* kName = "source cell";
  // A single entry is still wrapped in a tuple, because std::apply and std::tuple_size_v work on
  // tuples.
  static constexpr auto kFields = std::make_tuple(STORMCALC_FIELD(position));
};

template <>
struct FieldsOf<PESTICIDE_INFO> {
  using R = PESTICIDE_INFO;
  static constexpr const char* kName = "pesticide";
  // Similar names are separate members: soluble_pesticide and soluble_pest each have an entry, and
  // dropping one as a duplicate would break the count.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(timing), STORMCALC_FIELD(days_to_storm), STORMCALC_FIELD(application_rate),
      STORMCALC_FIELD(application_efficiency), STORMCALC_FIELD(incorporation_depth),
      STORMCALC_FIELD(incorporated_share), STORMCALC_FIELD(foliar_interception),
      STORMCALC_FIELD(soil_residue), STORMCALC_FIELD(foliar_residue),
      STORMCALC_FIELD(runoff_concentration), STORMCALC_FIELD(soluble_pesticide),
      STORMCALC_FIELD(soluble_share), STORMCALC_FIELD(leached_pesticide),
      STORMCALC_FIELD(leached_share), STORMCALC_FIELD(sediment_concentration),
      STORMCALC_FIELD(enriched_concentration), STORMCALC_FIELD(attached_pesticide),
      STORMCALC_FIELD(attached_share), STORMCALC_FIELD(soluble_pest_in),
      STORMCALC_FIELD(sediment_pest_in), STORMCALC_FIELD(soluble_pest),
      STORMCALC_FIELD(sediment_pest));
};

template <>
struct FieldsOf<PESTICIDE_DATA> {
  using R = PESTICIDE_DATA;
  static constexpr const char* kName = "pesticide data";
  // The first entry is the record's own member called name; its Field therefore holds the text
  // "name" in a member that is also called name.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(name), STORMCALC_FIELD(soil_half_life), STORMCALC_FIELD(water_solubility),
      STORMCALC_FIELD(organic_carbon_sorption), STORMCALC_FIELD(washoff_threshold),
      STORMCALC_FIELD(washoff_share), STORMCALC_FIELD(foliar_half_life));
};

template <>
struct FieldsOf<COLLUMN_INFO> {
  using R = COLLUMN_INFO;
  static constexpr const char* kName = "cell";
  // Entries such as routing, channel and soil each count as one field however much they contain,
  // and their size enters the layout check as a whole. A change inside one of those records is
  // therefore made in that record's table, not in this one.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(col_number), STORMCALC_FIELD(cell_division), STORMCALC_FIELD(rec_cell),
      STORMCALC_FIELD(rec_cell_division), STORMCALC_FIELD(flow_direction),
      STORMCALC_FIELD(feedlot_count), STORMCALC_FIELD(impoundment_count),
      STORMCALC_FIELD(pesticide_indicator), STORMCALC_FIELD(rec_cell_position),
      STORMCALC_FIELD(cells_flowing_in), STORMCALC_FIELD(cell_area),
      STORMCALC_FIELD(area_not_terraced), STORMCALC_FIELD(overland_mannings),
      STORMCALC_FIELD(routing), STORMCALC_FIELD(feedlots), STORMCALC_FIELD(point_sources),
      STORMCALC_FIELD(impoundments), STORMCALC_FIELD(feedlot_totals), STORMCALC_FIELD(channel),
      STORMCALC_FIELD(management), STORMCALC_FIELD(slope), STORMCALC_FIELD(soil),
      STORMCALC_FIELD(runoff), STORMCALC_FIELD(pesticide), STORMCALC_FIELD(gullies),
      STORMCALC_FIELD(source_cells));
};

template <>
struct FieldsOf<Switches> {
  using R = Switches;
  static constexpr const char* kName = "switches";
  // The two control_unused switches are listed for the same reason as the unused members of the
  // watershed table.
  static constexpr auto kFields =
      std::make_tuple(STORMCALC_FIELD(gis), STORMCALC_FIELD(source_accounting),
                      STORMCALC_FIELD(hydrograph_listing), STORMCALC_FIELD(erosion_method),
                      STORMCALC_FIELD(error_check), STORMCALC_FIELD(source_control),
                      STORMCALC_FIELD(binary_files), STORMCALC_FIELD(control_unused1),
                      STORMCALC_FIELD(control_unused2), STORMCALC_FIELD(pesticide_files));
};

// The base part, the state of the cell being routed, comes first.
template <>
struct FieldsOf<SedimentState> {
  using R = SedimentState;
  static constexpr const char* kName = "sediment state";
  // For a member inherited from a base, &R::member has the base's pointer type, so field() deduces
  // the base as its Record. The .* in for_each_field still takes the derived object, so the walk
  // needs no special case.
  static constexpr auto kFields = std::make_tuple(
      STORMCALC_FIELD(supply_increments), STORMCALC_FIELD(available), STORMCALC_FIELD(inflow_rate),
      STORMCALC_FIELD(shear_ratio), STORMCALC_FIELD(efficiency), STORMCALC_FIELD(capacity),
      STORMCALC_FIELD(inflow_per_width), STORMCALC_FIELD(outflow_per_width),
      STORMCALC_FIELD(proportionality), STORMCALC_FIELD(shear_velocity),
      STORMCALC_FIELD(deposition_number), STORMCALC_FIELD(increment_yield), STORMCALC_FIELD(yield),
      STORMCALC_FIELD(channel_erosion), STORMCALC_FIELD(sediment_in_tons),
      STORMCALC_FIELD(class_weight), STORMCALC_FIELD(cumulative_channel_erosion),
      STORMCALC_FIELD(total_channel_erosion), STORMCALC_FIELD(total_area_erosion));
};

template <>
struct FieldsOf<BinaryRecords> {
  using R = BinaryRecords;
  static constexpr const char* kName = "binary records";
  // Listed in the order of the record's members, like the other tables; the order in which
  // anything is written to a file is not decided here.
  static constexpr auto kFields =
      std::make_tuple(STORMCALC_FIELD(cell_hydrology), STORMCALC_FIELD(cell_impoundment),
                      STORMCALC_FIELD(routed_hydrology), STORMCALC_FIELD(point_source),
                      STORMCALC_FIELD(impoundment_increment), STORMCALC_FIELD(cell_source),
                      STORMCALC_FIELD(routed_source), STORMCALC_FIELD(cell_pesticide),
                      STORMCALC_FIELD(routed_pesticide));
};

#undef STORMCALC_FIELD

namespace detail {

// Converts to any member type but the record itself: a record's aggregate
// initialisation with N of these, each braced, compiles while N is at most
// its number of members (a base class counting as one).
template <typename R>
struct AnyMember {
  // Declared without a body because it is used only inside a requires expression, which is never
  // evaluated. Leaving out R matters for the first initialiser: if it could turn into a whole
  // record, R{...} could be read as a copy and the count would no longer be about members.
  template <typename T>
  requires(!std::is_same_v<std::remove_cvref_t<T>, R>) operator T() const;
};

template <typename R, std::size_t... I>
constexpr bool initializable_with(std::index_sequence<I...>) {
  // Inside a template, an initialisation that does not compile makes the requires expression false
  // instead of stopping the build. The braces around each initialiser keep an array member to one
  // of them; without them an array of three could take up three and be counted as three members.
  return requires {
    R{{(void(I), AnyMember<R>{})}...};
  };
}

// Tries one initialiser more at each step and stops at the first number that does not compile. For
// a record of three members, 1, 2 and 3 compile and 4 does not, so the instance with N = 3 returns
// 3.
template <typename R, std::size_t N = 0>
constexpr std::size_t member_count() {
  if constexpr (initializable_with<R>(std::make_index_sequence<N + 1>{})) {
    return member_count<R, N + 1>();
  } else {
    return N;
  }
}

// Rounds up by integer division: offset 12 with alignment 8 gives 19 / 8 * 8 = 16, and 16 gives 23
// / 8 * 8 = 16, so an aligned offset stays put. The alignment must not be 0, which alignof never
// yields.
constexpr std::size_t align_up(std::size_t offset, std::size_t alignment) {
  return (offset + alignment - 1) / alignment * alignment;
}

// The size of a record holding the table's fields in table order.
template <typename R>
constexpr std::size_t laid_out_size() {
  // Holds the offset just past the last field placed. With an 8-byte, a 4-byte and another 8-byte
  // field, each aligned to its size, it goes 8, 12, then 16 + 8 = 24.
  std::size_t end = 0;
  std::apply(
      [&](const auto&... f) {
        ((end = align_up(end, alignof(typename std::remove_cvref_t<decltype(f)>::Member)) +
                sizeof(typename std::remove_cvref_t<decltype(f)>::Member)),
         ...);
      },
      FieldsOf<R>::kFields);
  // Adds the padding at the end that sizeof includes: an 8-byte field followed by a 4-byte one
  // ends at 12, but a record aligned to 8 takes 16.
  return align_up(end, alignof(R));
}

template <typename R>
constexpr std::size_t field_count() {
  // Taken from the tuple's type alone, so no field is read.
  return std::tuple_size_v<std::remove_cvref_t<decltype(FieldsOf<R>::kFields)>>;
}

template <typename R>
constexpr bool covers_its_record() {
  // The two tests complement each other. A missing entry changes the count even where padding
  // hides it from the size, while an entry listed twice in place of another leaves the count alone
  // and shows up when the sizes differ enough to move the layout.
  return field_count<R>() == member_count<R>() && laid_out_size<R>() == sizeof(R);
}

}  // namespace detail

// A table is checked only if it has a line here, so a new FieldsOf specialisation needs its own
// assertion.
static_assert(detail::covers_its_record<WATERSHED_INFO>());
static_assert(detail::covers_its_record<CHANNEL_INFO>());
static_assert(detail::covers_its_record<MANAGEMENT_INFO>());
static_assert(detail::covers_its_record<SLOPE_INFO>());
static_assert(detail::covers_its_record<SOIL_INFO>());
static_assert(detail::covers_its_record<RUNOFF_INFO>());
static_assert(detail::covers_its_record<ROUTING_INFO>());
static_assert(detail::covers_its_record<NONFEEDLOT_INFO>());
static_assert(detail::covers_its_record<FEEDLOT_INFO>());
static_assert(detail::covers_its_record<FEEDLOT_TOTALS>());
static_assert(detail::covers_its_record<IMPOUNDMENT_INFO>());
static_assert(detail::covers_its_record<GULLY_INFO>());
static_assert(detail::covers_its_record<SOURCE_CELL>());
static_assert(detail::covers_its_record<PESTICIDE_INFO>());
static_assert(detail::covers_its_record<PESTICIDE_DATA>());
static_assert(detail::covers_its_record<COLLUMN_INFO>());
static_assert(detail::covers_its_record<Switches>());
// SedimentState cannot join this list, as its 19 entries would be compared with 4 members, the
// base and its own three. The assertion below adds the base's members and takes off the one that
// stood for the base: 16 + 4 - 1 = 19.
static_assert(detail::covers_its_record<BinaryRecords>());
// The sediment state's table lists its base's members and then its own
// three; aggregate initialisation counts the base as one.
static_assert(detail::field_count<SedimentState>() == detail::member_count<CellSediment>() +
                                                          detail::member_count<SedimentState>() -
                                                          1 &&
              detail::laid_out_size<SedimentState>() == sizeof(SedimentState));

}  // namespace stormcalc::fields

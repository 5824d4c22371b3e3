// Byte layouts of the binary record files: every field of every record named
// once, at its offset, beside the record's size. The computing routines fill
// the in-memory records through these names, the writers copy them out and
// tools/recdump reads them back through the field tables below.
//
// All fields are 4 bytes, little-endian: "int" a 32-bit signed integer,
// "real" an IEEE single, "text" four characters. Bytes that no field names are
// never written and stay 0.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace stormcalc::layout {

// Every offset, run length and record size below is built on this width. A writer and a reader
// that both use these constants stay in step only when rebuilt together, since a record carries no
// version or type tag of its own. Changing an offset therefore also changes how existing record
// files are read.
inline constexpr std::size_t kFieldBytes = 4;

// The kind selects how four bytes are interpreted, not how many there are, so it plays no part in
// fields_fit. A wrong kind still passes the layout checks and shows up only as a nonsensical value
// when the field is read.
enum class FieldKind : uint8_t { kInt, kReal, kText };

// One named field, or a run of `count` fields `stride` bytes apart whose names
// get the suffix first, first + 1, ...
struct Field {
  // For a run this is only the stem, and the trailing underscore in the tables separates it from
  // the number. "upland_sediment_" with count 5 and first 1 stands for upland_sediment_1 to
  // upland_sediment_5.
  const char* name;
  std::size_t offset;
  // The tables rely on this default, so an entry with just a name and an offset is a real. An
  // integer or text field must state its kind. The members are filled by position, so an entry
  // that needs a stride must also spell out kind, count and first before it.
  FieldKind kind = FieldKind::kReal;
  // A count of 1 is a single field. Zero or less is rejected by fields_fit, so an empty run cannot
  // stand in a checked table.
  int count = 1;
  int first = 1;
  // This is the distance in bytes between the starts of neighbouring elements, not the gap between
  // them. The default packs a run tightly, while 8 leaves room for a second array woven into the
  // first. With a count of 1 it has no effect on where the field ends.
  std::size_t stride = kFieldBytes;
};

// The fields of a record lie inside it, in ascending order, without overlap.
constexpr bool fields_fit(std::span<const Field> fields, std::size_t size) {
  // This holds the first byte after the fields accepted so far. Starting at 0 lets the first field
  // sit at the head of the record, and an empty table passes.
  std::size_t next = 0;
  for (const Field& f : fields) {
    // An offset below the previous end means an overlap or a wrong order, while a larger one is
    // accepted as an unnamed gap. Testing count here also guards the next statement, where count -
    // 1 is converted to an unsigned type: a count of 0 would wrap to a huge number. A stride under
    // 4 would make the elements of a run overlap each other.
    if (f.offset < next || f.count < 1 || f.stride < kFieldBytes) return false;
    // The end is that of the last element, not offset plus count times stride, because the bytes
    // between strided elements may belong to another array. For offset 20, stride 8 and count 5 it
    // is 20 + 8 * 4 + 4 = 56. The whole span counts as taken, so a woven second run starting at 24
    // would fail the order test, and the tables that have such runs are checked in pieces.
    next = f.offset + f.stride * static_cast<std::size_t>(f.count - 1) + kFieldBytes;
    // Ending exactly at size is allowed, so a field may fill the last four bytes of the record.
    if (next > size) return false;
  }
  // Success proves order and fit only. Spare bytes at the end pass too, so most of the assertions
  // below also tie the last field to kSize.
  return true;
}

// Arrays by particle class k = 1..5.
inline constexpr int kClasses = 5;

// ---------------------------------------------------------------------------
// Cell hydrology record (file hyd), one per cell in loop 1b order.
namespace cell_hydrology {
// Each record namespace has its own kSize and kFields, and some field names recur at other
// offsets. kRunoff is 32 here, 16 in cell_impoundment and 144 in cell_pesticide, so an offset
// taken from the wrong namespace compiles and silently addresses another field.
inline constexpr std::size_t kSize = 184;
inline constexpr std::size_t kReceivingPosition = 0;  // int
inline constexpr std::size_t kCellPosition = 4;       // int
// A reader needs this count to find the next cell, because one cell_impoundment record per pond
// comes after the cell. With 2 ponds the next cell record starts 184 + 2 * 48 = 280 bytes after
// this one.
inline constexpr std::size_t kImpoundmentCount = 8;   // int
// runoff routine
inline constexpr std::size_t kCurveNumber = 12;
inline constexpr std::size_t kRainfall = 16;         // inches
inline constexpr std::size_t kRetention = 20;        // S, inches
// In the curve-number method runoff is this value divided by the denominator that follows. P = 4,
// Ia = 0.5 and S = 2.5 give 12.25 / 6, about 2.04 inches. Keeping both parts lets a difference in
// runoff be traced to its source.
inline constexpr std::size_t kNumerator = 24;        // (P - Ia)^2
inline constexpr std::size_t kDenominator = 28;      // P - Ia + S
inline constexpr std::size_t kRunoff = 32;           // inches
inline constexpr std::size_t kHydrologyMethod = 36;  // int
// overland-duration routine
inline constexpr std::size_t kOvrldSlope = 40;
inline constexpr std::size_t kOvrldSurfaceCondition = 44;
inline constexpr std::size_t kOvrldLogTerm = 48;
// The value before the cap is kept next to the one after it, so a dump shows whether the cap took
// effect: the two differ only when it did. The shallow-flow velocities at 92 and 96 form the same
// kind of pair.
inline constexpr std::size_t kOvrldVelocityUncapped = 52;  // ft/s
inline constexpr std::size_t kOvrldVelocity = 56;          // ft/s, after the cap
inline constexpr std::size_t kSlopeLength = 60;            // int, feet
// The unit depends on the routine that filled the slot, and the field table records no units.
// Values from the two routines must not be compared or averaged before conversion, as 0.5 hours
// and 1800 seconds are the same duration.
inline constexpr std::size_t kOverlandDuration = 64;       // seconds (OVRLD) or hours (TR-55)
// TR-55 overland values
inline constexpr std::size_t kTr55Mannings = 68;
inline constexpr std::size_t kTr55SheetTime = 72;       // hours
inline constexpr std::size_t kTr55CellArea = 76;        // acres
inline constexpr std::size_t kTr55CellWidth = 80;       // feet
inline constexpr std::size_t kTr55CellsFlowingIn = 84;  // int
inline constexpr std::size_t kTr55ShallowLength = 88;   // feet
inline constexpr std::size_t kTr55ShallowVelocityUncapped = 92;
inline constexpr std::size_t kTr55ShallowVelocity = 96;
inline constexpr std::size_t kTr55ShallowTime = 100;     // hours
inline constexpr std::size_t kGeomorphicChannels = 104;  // int
inline constexpr std::size_t kChannelIndicator = 108;    // int
inline constexpr std::size_t kSoilId = 112;              // int
// LENGTH: after the limit step
inline constexpr std::size_t kLimitDepth = 116;
inline constexpr std::size_t kLimitWidth = 120;
// Although it is a flag, its table entry keeps the default kind, so it is read as a real. The same
// holds for kAdjustedDefaultDepthFlag. Bytes 128 to 131 after this field have no name.
inline constexpr std::size_t kLimitDefaultDepthFlag = 124;
inline constexpr std::size_t kSideSlope = 132;
inline constexpr std::size_t kChannelSlope = 136;
// LENGTH: after the water and no-channel adjustments
inline constexpr std::size_t kAdjustedSlope = 140;
inline constexpr std::size_t kAdjustedDepth = 144;
// Bytes 148 to 151 before this field are another unnamed gap, so offsets here cannot be worked out
// by counting fields.
inline constexpr std::size_t kAdjustedDefaultDepthFlag = 152;
inline constexpr std::size_t kFinalSlope = 156;
inline constexpr std::size_t kFinalDepth = 160;
inline constexpr std::size_t kFinalWidth = 164;
inline constexpr std::size_t kDepthCoefficient = 168;
inline constexpr std::size_t kDepthExponent = 172;
inline constexpr std::size_t kWidthCoefficient = 176;
inline constexpr std::size_t kWidthExponent = 180;

// An offset constant has to be entered here as well, in ascending order, to be checked and to be
// seen by a reader that walks the table. One left out merely looks like a gap, which fields_fit
// accepts, so the compiler does not report the omission.
inline constexpr Field kFields[] = {
    {"receiving_position", kReceivingPosition, FieldKind::kInt},
    {"cell_position", kCellPosition, FieldKind::kInt},
    {"impoundment_count", kImpoundmentCount, FieldKind::kInt},
    {"curve_number", kCurveNumber},
    {"rainfall", kRainfall},
    {"retention", kRetention},
    {"numerator", kNumerator},
    {"denominator", kDenominator},
    {"runoff", kRunoff},
    {"hydrology_method", kHydrologyMethod, FieldKind::kInt},
    {"ovrld_slope", kOvrldSlope},
    {"ovrld_surface_condition", kOvrldSurfaceCondition},
    {"ovrld_log_term", kOvrldLogTerm},
    {"ovrld_velocity_uncapped", kOvrldVelocityUncapped},
    {"ovrld_velocity", kOvrldVelocity},
    {"slope_length", kSlopeLength, FieldKind::kInt},
    {"overland_duration", kOverlandDuration},
    {"tr55_mannings", kTr55Mannings},
    {"tr55_sheet_time", kTr55SheetTime},
    {"tr55_cell_area", kTr55CellArea},
    {"tr55_cell_width", kTr55CellWidth},
    {"tr55_cells_flowing_in", kTr55CellsFlowingIn, FieldKind::kInt},
    {"tr55_shallow_length", kTr55ShallowLength},
    {"tr55_shallow_velocity_uncapped", kTr55ShallowVelocityUncapped},
    {"tr55_shallow_velocity", kTr55ShallowVelocity},
    {"tr55_shallow_time", kTr55ShallowTime},
    {"geomorphic_channels", kGeomorphicChannels, FieldKind::kInt},
    {"channel_indicator", kChannelIndicator, FieldKind::kInt},
    {"soil_id", kSoilId, FieldKind::kInt},
    {"limit_depth", kLimitDepth},
    {"limit_width", kLimitWidth},
    {"limit_default_depth_flag", kLimitDefaultDepthFlag},
    {"side_slope", kSideSlope},
    {"channel_slope", kChannelSlope},
    {"adjusted_slope", kAdjustedSlope},
    {"adjusted_depth", kAdjustedDepth},
    {"adjusted_default_depth_flag", kAdjustedDefaultDepthFlag},
    {"final_slope", kFinalSlope},
    {"final_depth", kFinalDepth},
    {"final_width", kFinalWidth},
    {"depth_coefficient", kDepthCoefficient},
    {"depth_exponent", kDepthExponent},
    {"width_coefficient", kWidthCoefficient},
    {"width_exponent", kWidthExponent},
};
// The second condition catches what fields_fit lets pass: raising kSize without naming a field at
// the new end. Here 180 + 4 must equal 184.
static_assert(fields_fit(kFields, kSize) && kWidthExponent + kFieldBytes == kSize);
}  // namespace cell_hydrology

// ---------------------------------------------------------------------------
// Impoundment record of the cell hydrology file, one per pond after its cell.
namespace cell_impoundment {
// The last named field ends at byte 44, so the final four bytes are spare. They still belong to
// the record, and a reader that steps by 44 instead of 48 would misread every pond after the
// first.
inline constexpr std::size_t kSize = 48;
// The inputs are kept both as read and after the lower limit. Where kAreaAsRead and kArea differ,
// the limit replaced the input, and kPipeAsRead and kPipe work the same way.
inline constexpr std::size_t kAreaAsRead = 0;   // acres
inline constexpr std::size_t kPipeAsRead = 4;   // inches
inline constexpr std::size_t kArea = 8;         // after the lower limit
inline constexpr std::size_t kPipe = 12;        // after the lower limit
inline constexpr std::size_t kRunoff = 16;      // inches, the cell's runoff
inline constexpr std::size_t kPondVolume = 20;  // cubic feet
inline constexpr std::size_t kPondDepth = 24;   // feet
inline constexpr std::size_t kShapeCoefficient = 28;
inline constexpr std::size_t kShapeExponent = 32;
inline constexpr std::size_t kOutletCoefficient = 36;
inline constexpr std::size_t kPondPeakFlow = 40;  // cfs

inline constexpr Field kFields[] = {
    {"area_as_read", kAreaAsRead},
    {"pipe_as_read", kPipeAsRead},
    {"area", kArea},
    {"pipe", kPipe},
    {"runoff", kRunoff},
    {"pond_volume", kPondVolume},
    {"pond_depth", kPondDepth},
    {"shape_coefficient", kShapeCoefficient},
    {"shape_exponent", kShapeExponent},
    {"outlet_coefficient", kOutletCoefficient},
    {"pond_peak_flow", kPondPeakFlow},
};
// There is no test against the end of the last field, because kPondPeakFlow + 4 is 44 and the
// record is meant to be 48 bytes long.
static_assert(fields_fit(kFields, kSize));
}  // namespace cell_impoundment

// ---------------------------------------------------------------------------
// Routed hydrology record (file hyr), one per routed cell, filled by cellcalc
// and the peak-flow routines.
namespace routed_hydrology {
// The named fields leave gaps at bytes 232, 244, 260, 280 and 516, each four bytes long, and a
// larger one from 320 to 355. Those bytes stay 0 and are skipped by the field table.
inline constexpr std::size_t kSize = 528;
// Increments whose flows the record keeps.
inline constexpr int kRecordedIncrements = 8;
// The final flows have one increment fewer because the slot for an eighth, 484 + 4 * 7 = 512, is
// already kPointSourceCount. A loop over the recorded increments must use this limit for
// final_bottom and the limit of 8 for the other four arrays.
inline constexpr int kRecordedFinalIncrements = 7;

inline constexpr std::size_t kCellPosition = 0;  // int
inline constexpr std::size_t kAreaAbove = 4;     // acres
inline constexpr std::size_t kDrainageArea = 8;
inline constexpr std::size_t kCellArea = 12;
inline constexpr std::size_t kRunoffAbove = 16;    // inches
inline constexpr std::size_t kVolumeIn = 20;       // cubic feet
inline constexpr std::size_t kTimeToPeakTop = 24;  // seconds
inline constexpr std::size_t kKTriangle = 28;
inline constexpr std::size_t kPeakIn = 32;
inline constexpr std::size_t kAreaBelow = 36;
inline constexpr std::size_t kAreaNotTerraced = 40;
// This is an intermediate result; the final runoff leaving the cell is stored separately at
// kRunoffOut.
inline constexpr std::size_t kRunoffOutStep4 = 44;  // inches
inline constexpr std::size_t kCellRunoff = 48;
inline constexpr std::size_t kHydrologyMethod = 52;  // int
// empirical peak-flow routine
inline constexpr std::size_t kEmpiricalChannelSlope = 56;
inline constexpr std::size_t kEmpiricalFlowLength = 60;
inline constexpr std::size_t kEmpiricalRunoffFactor = 64;
inline constexpr std::size_t kEmpiricalLengthFactor = 68;
// Wsdtr55 arguments and travel times
inline constexpr std::size_t kWsdChannelLength = 72;
inline constexpr std::size_t kWsdDrainageArea = 76;
inline constexpr std::size_t kSegmentLength = 80;
inline constexpr std::size_t kHasSourceCells = 84;  // int, 0 for a headwater cell
inline constexpr std::size_t kSheetLength = 88;
inline constexpr std::size_t kShallowLength = 92;
inline constexpr std::size_t kOverlandMannings = 96;
inline constexpr std::size_t kRainfall = 100;
inline constexpr std::size_t kLandSlope = 104;
inline constexpr std::size_t kSheetTime = 108;
// The marked name here is the capped velocity and it comes first, while in cell_hydrology the
// uncapped one is marked and comes first. Copying the pair across in order would swap the two
// meanings.
inline constexpr std::size_t kShallowVelocityCapped = 112;
inline constexpr std::size_t kShallowVelocity = 116;
inline constexpr std::size_t kShallowTime = 120;
// In cell_hydrology the channel indicator and soil id are integers. Moving them between the
// records needs a numeric conversion, not a byte copy: the integer 1 read as a real is a tiny
// number close to 0.
inline constexpr std::size_t kChannelIndicator = 124;  // as a real
inline constexpr std::size_t kSoilId = 128;            // as a real
inline constexpr std::size_t kChannelWidth = 132;
inline constexpr std::size_t kFlowDepth = 136;
inline constexpr std::size_t kHydraulicRadius = 140;
inline constexpr std::size_t kChannelDepth = 144;
inline constexpr std::size_t kChannelVelocity = 148;
inline constexpr std::size_t kChannelTime = 152;
inline constexpr std::size_t kTc = 156;
inline constexpr std::size_t kTcStored = 160;
// TR-55 peak discharge
inline constexpr std::size_t kCnArea = 164;
inline constexpr std::size_t kIa = 168;
// The ratio is stored before and after its bounds are applied, so equal values here and at kRatio
// mean that the bounds changed nothing.
inline constexpr std::size_t kRatioUnbounded = 172;
inline constexpr std::size_t kRatio = 176;
// The four characters fill the field completely, leaving no room for a terminating zero. Code that
// reads it as text must stop after kStormTypeChars characters, or it would run on into kC0.
inline constexpr std::size_t kStormType = 180;  // 4 characters
// This is a length, not an offset, although it stands among the offsets with the same type and
// happens to equal kAreaAbove.
inline constexpr std::size_t kStormTypeChars = 4;
inline constexpr std::size_t kC0 = 184;
inline constexpr std::size_t kC1 = 188;
inline constexpr std::size_t kC2 = 192;
// In TR-55 the base-10 logarithm of the unit peak is a constant plus a multiple of log Tc plus a
// multiple of its square. The three terms are kept separately before their sum, and a sum of 2
// corresponds to a unit peak of 100.
inline constexpr std::size_t kTerm0 = 196;
inline constexpr std::size_t kTerm1 = 200;
inline constexpr std::size_t kTerm2 = 204;
inline constexpr std::size_t kTermSum = 208;
inline constexpr std::size_t kUnitPeak = 212;   // qu
inline constexpr std::size_t kRetention = 216;  // S
inline constexpr std::size_t kRunoffQ = 220;    // Q
// The empirical and TR-55 methods share this slot, so the number alone does not tell how it was
// obtained. kHydrologyMethod in this same record holds the method.
inline constexpr std::size_t kPeakFlow = 224;   // of whichever method ran
// cellcalc
inline constexpr std::size_t kFlowDepthFinal = 228;
inline constexpr std::size_t kPointVolume = 236;
inline constexpr std::size_t kRunoffOut = 240;  // inches, final
inline constexpr std::size_t kPointFlow = 248;
// The flow is kept here as it stood before the water-cell step, and kFlowBelowWater holds it
// afterwards. Comparing the two shows what that step did.
inline constexpr std::size_t kFlowBelow = 252;
inline constexpr std::size_t kTimeToPeakBottom = 256;
inline constexpr std::size_t kRisingFraction = 264;
inline constexpr std::size_t kDuration = 268;  // D
inline constexpr std::size_t kUpstreamDuration = 272;
inline constexpr std::size_t kTp = 276;
inline constexpr std::size_t kFlowBelowWater = 284;  // after the water-cell step
inline constexpr std::size_t kZ = 288;
inline constexpr std::size_t kS = 292;
inline constexpr std::size_t kOutflowDepth = 296;
inline constexpr std::size_t kDt = 300;
inline constexpr std::size_t kVolumeOut = 304;
// Although it is a count-like value it is stored as a real, so reading it as an integer would give
// its bit pattern: 8.0 would appear as 1090519040.
inline constexpr std::size_t kMaxInc = 308;  // as a real
inline constexpr std::size_t kTopPointFlow = 312;
inline constexpr std::size_t kBottomPointFlow = 316;
// Flows of increment i = 1..8 (final bottom: 1..7).
constexpr std::size_t top_before_points(int i) {
  // Increments count from 1, hence the i - 1. Increment 3 lies at 356 + 4 * 2 = 364. The range is
  // not checked, and i = 9 would give 388, which is already bottom_before_points(1), so callers
  // must keep i within 1..8.
  return 356 + kFieldBytes * static_cast<std::size_t>(i - 1);
}
constexpr std::size_t bottom_before_points(int i) {
  return 388 + kFieldBytes * static_cast<std::size_t>(i - 1);
}
constexpr std::size_t top_after_points(int i) {
  return 420 + kFieldBytes * static_cast<std::size_t>(i - 1);
}
constexpr std::size_t bottom_after_points(int i) {
  return 452 + kFieldBytes * static_cast<std::size_t>(i - 1);
}
constexpr std::size_t final_bottom(int i) {
  // The valid range ends at 7 here. Increment 7 lies at 484 + 24 = 508, directly before the
  // point-source count.
  return 484 + kFieldBytes * static_cast<std::size_t>(i - 1);
}
// This count tells a reader how many point_source records belong to the cell, since there is one
// for each. Bytes 516 to 519 after it are unnamed.
inline constexpr std::size_t kPointSourceCount = 512;  // int
inline constexpr std::size_t kOwnPointFlow = 520;
inline constexpr std::size_t kOwnPointVolume = 524;

// Each flow array is entered once as a run that starts at increment 1, with its length taken from
// the same constant that bounds the increments. Raising kRecordedIncrements to 9 would make the
// first run end at 392, beyond the next offset of 388, and stop the build until the bases are
// moved.
inline constexpr Field kFields[] = {
    {"cell_position", kCellPosition, FieldKind::kInt},
    {"area_above", kAreaAbove},
    {"drainage_area", kDrainageArea},
    {"cell_area", kCellArea},
    {"runoff_above", kRunoffAbove},
    {"volume_in", kVolumeIn},
    {"time_to_peak_top", kTimeToPeakTop},
    {"k_triangle", kKTriangle},
    {"peak_in", kPeakIn},
    {"area_below", kAreaBelow},
    {"area_not_terraced", kAreaNotTerraced},
    {"runoff_out_step4", kRunoffOutStep4},
    {"cell_runoff", kCellRunoff},
    {"hydrology_method", kHydrologyMethod, FieldKind::kInt},
    {"empirical_channel_slope", kEmpiricalChannelSlope},
    {"empirical_flow_length", kEmpiricalFlowLength},
    {"empirical_runoff_factor", kEmpiricalRunoffFactor},
    {"empirical_length_factor", kEmpiricalLengthFactor},
    {"wsd_channel_length", kWsdChannelLength},
    {"wsd_drainage_area", kWsdDrainageArea},
    {"segment_length", kSegmentLength},
    {"has_source_cells", kHasSourceCells, FieldKind::kInt},
    {"sheet_length", kSheetLength},
    {"shallow_length", kShallowLength},
    {"overland_mannings", kOverlandMannings},
    {"rainfall", kRainfall},
    {"land_slope", kLandSlope},
    {"sheet_time", kSheetTime},
    {"shallow_velocity_capped", kShallowVelocityCapped},
    {"shallow_velocity", kShallowVelocity},
    {"shallow_time", kShallowTime},
    {"channel_indicator", kChannelIndicator},
    {"soil_id", kSoilId},
    {"channel_width", kChannelWidth},
    {"flow_depth", kFlowDepth},
    {"hydraulic_radius", kHydraulicRadius},
    {"channel_depth", kChannelDepth},
    {"channel_velocity", kChannelVelocity},
    {"channel_time", kChannelTime},
    {"tc", kTc},
    {"tc_stored", kTcStored},
    {"cn_area", kCnArea},
    {"ia", kIa},
    {"ratio_unbounded", kRatioUnbounded},
    {"ratio", kRatio},
    {"storm_type", kStormType, FieldKind::kText},
    {"c0", kC0},
    {"c1", kC1},
    {"c2", kC2},
    {"term0", kTerm0},
    {"term1", kTerm1},
    {"term2", kTerm2},
    {"term_sum", kTermSum},
    {"unit_peak", kUnitPeak},
    {"retention", kRetention},
    {"runoff_q", kRunoffQ},
    {"peak_flow", kPeakFlow},
    {"flow_depth_final", kFlowDepthFinal},
    {"point_volume", kPointVolume},
    {"runoff_out", kRunoffOut},
    {"point_flow", kPointFlow},
    {"flow_below", kFlowBelow},
    {"time_to_peak_bottom", kTimeToPeakBottom},
    {"rising_fraction", kRisingFraction},
    {"duration", kDuration},
    {"upstream_duration", kUpstreamDuration},
    {"tp", kTp},
    {"flow_below_water", kFlowBelowWater},
    {"z", kZ},
    {"s", kS},
    {"outflow_depth", kOutflowDepth},
    {"dt", kDt},
    {"volume_out", kVolumeOut},
    {"max_inc", kMaxInc},
    {"top_point_flow", kTopPointFlow},
    {"bottom_point_flow", kBottomPointFlow},
    {"top_before_points_", top_before_points(1), FieldKind::kReal, kRecordedIncrements},
    {"bottom_before_points_", bottom_before_points(1), FieldKind::kReal, kRecordedIncrements},
    {"top_after_points_", top_after_points(1), FieldKind::kReal, kRecordedIncrements},
    {"bottom_after_points_", bottom_after_points(1), FieldKind::kReal, kRecordedIncrements},
    {"final_bottom_", final_bottom(1), FieldKind::kReal, kRecordedFinalIncrements},
    {"point_source_count", kPointSourceCount, FieldKind::kInt},
    {"own_point_flow", kOwnPointFlow},
    {"own_point_volume", kOwnPointVolume},
};
static_assert(fields_fit(kFields, kSize) && kOwnPointVolume + kFieldBytes == kSize);
// This pins the join between the flows before and after the point sources: 388 + 4 * 7 + 4 = 420.
// fields_fit alone would also accept a gap there.
static_assert(top_after_points(1) == bottom_before_points(kRecordedIncrements) + kFieldBytes);
// This ties the last final flow to the count behind it, 508 + 4 = 512, so changing either the run
// length or its base without the other does not compile.
static_assert(final_bottom(kRecordedFinalIncrements) + kFieldBytes == kPointSourceCount);
}  // namespace routed_hydrology

// ---------------------------------------------------------------------------
// Point-source record of the routed hydrology file, one per point source of
// the routed cell: the running sums after this entry.
namespace point_source {
inline constexpr std::size_t kSize = 32;
inline constexpr std::size_t kTopEntry = 0;         // int
inline constexpr std::size_t kDischarge = 4;        // q, cfs
// The volume is the discharge q times D, so q = 2 with D = 3600 stores 7200.
inline constexpr std::size_t kDischargeVolume = 8;  // q x D
// The four sums accumulate over the cell's entries, so the last record holds the totals, and one
// entry's own contribution is the difference from the record before it. Discharges of 3 and then 5
// into the same sum leave 3 and 8. Adding up the sums of several records would count the earlier
// entries repeatedly.
inline constexpr std::size_t kTopFlowSum = 12;
inline constexpr std::size_t kBottomFlowSum = 16;
inline constexpr std::size_t kTopVolumeSum = 20;
inline constexpr std::size_t kBottomVolumeSum = 24;
// This final word is named so that the size check reaches the end of the record. Its kind is real
// here and integer in routed_cell_head, which makes no difference for 0, whose bytes are the same
// in both.
inline constexpr std::size_t kZero = 28;

inline constexpr Field kFields[] = {
    {"top_entry", kTopEntry, FieldKind::kInt}, {"discharge", kDischarge},
    {"discharge_volume", kDischargeVolume},    {"top_flow_sum", kTopFlowSum},
    {"bottom_flow_sum", kBottomFlowSum},       {"top_volume_sum", kTopVolumeSum},
    {"bottom_volume_sum", kBottomVolumeSum},   {"zero", kZero},
};
static_assert(fields_fit(kFields, kSize) && kZero + kFieldBytes == kSize);
}  // namespace point_source

// ---------------------------------------------------------------------------
// Impoundment increment record of the routed hydrology file, one per pond.
namespace impoundment_increment {
inline constexpr std::size_t kSize = 28;
inline constexpr std::size_t kVolume = 0;              // cubic feet
inline constexpr std::size_t kPeakDischarge = 4;       // cfs
inline constexpr std::size_t kDuration = 8;            // seconds
// This integer sits between reals, so its table entry has to state the kind. The receiving
// position after it is an integer too.
inline constexpr std::size_t kIncrements = 12;         // int, n_k
inline constexpr std::size_t kReceivingPosition = 16;  // int
inline constexpr std::size_t kRemainingVolume = 20;
inline constexpr std::size_t kZero = 24;

inline constexpr Field kFields[] = {
    {"volume", kVolume},
    {"peak_discharge", kPeakDischarge},
    {"duration", kDuration},
    {"increments", kIncrements, FieldKind::kInt},
    {"receiving_position", kReceivingPosition, FieldKind::kInt},
    {"remaining_volume", kRemainingVolume},
    {"zero", kZero},
};
static_assert(fields_fit(kFields, kSize) && kZero + kFieldBytes == kSize);
}  // namespace impoundment_increment

// Head of each routed cell in the routed hydrology file: the pond count and 0.
namespace routed_cell_head {
// The records named here for a cell with 2 ponds and 3 point sources add up to 8 + 528 + 2 * 28 +
// 3 * 32 = 688 bytes. The size per cell varies, so a cell cannot be found by multiplying its index
// by a fixed length.
inline constexpr std::size_t kSize = 8;
inline constexpr std::size_t kImpoundmentCount = 0;  // int
inline constexpr std::size_t kZero = 4;              // int

inline constexpr Field kFields[] = {
    {"impoundment_count", kImpoundmentCount, FieldKind::kInt},
    {"zero", kZero, FieldKind::kInt},
};
static_assert(fields_fit(kFields, kSize) && kZero + kFieldBytes == kSize);
}  // namespace routed_cell_head

// ---------------------------------------------------------------------------
// Cell source record (file src), one per cell in loop 1b order, cleared after
// writing. Pounds unless said.
namespace cell_source {
// Because the record is cleared after each write, a field that is not filled for a cell comes out
// as 0 instead of repeating the value of the cell before it. Code that needs these amounts later
// must take them before the write.
inline constexpr std::size_t kSize = 120;
inline constexpr std::size_t kColNumber = 0;  // ints 0..16
inline constexpr std::size_t kCellDivision = 4;
inline constexpr std::size_t kRecCell = 8;
inline constexpr std::size_t kRecCellDivision = 12;
inline constexpr std::size_t kFlowDirection = 16;
// Upland and gully sediment of class k alternate from byte 20.
constexpr std::size_t upland_sediment(int k) {
  // The step is 8 bytes because a gully value follows each upland value. Class 3 lies at 20 + 8 *
  // 2 = 36, with its gully partner at 40. Classes run from 1 to 5 unchecked: class 0 would give
  // 12, the slot of kRecCellDivision, and class 6 would give 60, the first nitrogen field.
  return 20 + 2 * kFieldBytes * static_cast<std::size_t>(k - 1);
}
constexpr std::size_t gully_sediment(int k) {
  return 24 + 2 * kFieldBytes * static_cast<std::size_t>(k - 1);
}
inline constexpr std::size_t kOverlandNNotImpounded = 60;
inline constexpr std::size_t kGullyN = 64;  // attached N beyond the overland share
inline constexpr std::size_t kPondN = 68;   // attached N leaving the ponds
inline constexpr std::size_t kOverlandPNotImpounded = 72;
inline constexpr std::size_t kGullyP = 76;
inline constexpr std::size_t kPondP = 80;
inline constexpr std::size_t kNRainSoil = 84;    // soluble N, rain and soil share
inline constexpr std::size_t kNFertilizer = 88;  // soluble N, fertilizer share
inline constexpr std::size_t kFeedlotN = 92;
inline constexpr std::size_t kPSoil = 96;
inline constexpr std::size_t kPFertilizer = 100;
inline constexpr std::size_t kFeedlotP = 104;
inline constexpr std::size_t kSolubleCod = 108;
inline constexpr std::size_t kFeedlotCod = 112;
// One inch-acre is 3630 cubic feet, and routed_pesticide stores its runoff volume in cubic feet.
// One inch of runoff from 40 acres is 40 here but 145200 in that unit.
inline constexpr std::size_t kRunoffVolume = 116;  // inch-acres
// The four soluble nutrient shares that the area not terraced scales.
inline constexpr std::size_t kSolubleShares[] = {kNRainSoil, kNFertilizer, kPSoil, kPFertilizer};

// The positions of the entries matter as well as their offsets, because the check below splits
// this table by index: entries 0 to 5 end with the upland run, entry 6 is the gully run, and the
// rest start at 7. Adding an entry ahead of the runs means changing both split numbers.
inline constexpr Field kFields[] = {
    {"col_number", kColNumber, FieldKind::kInt},
    {"cell_division", kCellDivision, FieldKind::kInt},
    {"rec_cell", kRecCell, FieldKind::kInt},
    {"rec_cell_division", kRecCellDivision, FieldKind::kInt},
    {"flow_direction", kFlowDirection, FieldKind::kInt},
    {"upland_sediment_", upland_sediment(1), FieldKind::kReal, kClasses, 1, 2 * kFieldBytes},
    {"gully_sediment_", gully_sediment(1), FieldKind::kReal, kClasses, 1, 2 * kFieldBytes},
    {"overland_n_not_impounded", kOverlandNNotImpounded},
    {"gully_n", kGullyN},
    {"pond_n", kPondN},
    {"overland_p_not_impounded", kOverlandPNotImpounded},
    {"gully_p", kGullyP},
    {"pond_p", kPondP},
    {"n_rain_soil", kNRainSoil},
    {"n_fertilizer", kNFertilizer},
    {"feedlot_n", kFeedlotN},
    {"p_soil", kPSoil},
    {"p_fertilizer", kPFertilizer},
    {"feedlot_p", kFeedlotP},
    {"soluble_cod", kSolubleCod},
    {"feedlot_cod", kFeedlotCod},
    {"runoff_volume", kRunoffVolume},
};
// The two interleaved class runs are checked apart from the single fields.
static_assert(fields_fit(std::span(kFields).first(6), kOverlandNNotImpounded) &&
              fields_fit(std::span(kFields).subspan(7), kSize) &&
              gully_sediment(kClasses) + kFieldBytes == kOverlandNNotImpounded &&
              kRunoffVolume + kFieldBytes == kSize);
}  // namespace cell_source

// ---------------------------------------------------------------------------
// Routed source record (file dep), one per routed cell, cleared after
// writing. Pounds.
namespace routed_source {
inline constexpr std::size_t kSize = 88;
inline constexpr std::size_t kColNumber = 0;     // int
inline constexpr std::size_t kCellDivision = 4;  // int
// Channel erosion and deposition of class k alternate from byte 8.
constexpr std::size_t channel_erosion(int k) {
  // Class 2 erosion lies at 8 + 8 = 16 and its deposition at 20. The last pair, for class 5, takes
  // bytes 40 to 47, so class 6 would address kAttachedNKept.
  return 8 + 2 * kFieldBytes * static_cast<std::size_t>(k - 1);
}
constexpr std::size_t deposition(int k) {
  return 12 + 2 * kFieldBytes * static_cast<std::size_t>(k - 1);
}
inline constexpr std::size_t kAttachedNKept = 48;
inline constexpr std::size_t kAttachedPKept = 52;
inline constexpr std::size_t kSolubleNRemoved = 56;
inline constexpr std::size_t kSolublePRemoved = 60;
inline constexpr std::size_t kSolubleCodRemoved = 64;
inline constexpr std::size_t kPointN = 68;
inline constexpr std::size_t kPointP = 72;
inline constexpr std::size_t kPointCod = 76;
inline constexpr std::size_t kImpoundedN = 80;
inline constexpr std::size_t kImpoundedP = 84;

inline constexpr Field kFields[] = {
    {"col_number", kColNumber, FieldKind::kInt},
    {"cell_division", kCellDivision, FieldKind::kInt},
    {"channel_erosion_", channel_erosion(1), FieldKind::kReal, kClasses, 1, 2 * kFieldBytes},
    {"deposition_", deposition(1), FieldKind::kReal, kClasses, 1, 2 * kFieldBytes},
    {"attached_n_kept", kAttachedNKept},
    {"attached_p_kept", kAttachedPKept},
    {"soluble_n_removed", kSolubleNRemoved},
    {"soluble_p_removed", kSolublePRemoved},
    {"soluble_cod_removed", kSolubleCodRemoved},
    {"point_n", kPointN},
    {"point_p", kPointP},
    {"point_cod", kPointCod},
    {"impounded_n", kImpoundedN},
    {"impounded_p", kImpoundedP},
};
// The erosion run spans bytes 8 to 43 and the deposition run starts at 12 inside it, so a single
// pass over the table would fail. Entries 0 to 2 are checked against the start of the single
// fields and entries 4 onward against the whole record. Entry 3, the deposition run, is covered by
// requiring its last value to end at 44 + 4 = 48.
static_assert(fields_fit(std::span(kFields).first(3), kAttachedNKept) &&
              fields_fit(std::span(kFields).subspan(4), kSize) &&
              deposition(kClasses) + kFieldBytes == kAttachedNKept &&
              kImpoundedP + kFieldBytes == kSize);
}  // namespace routed_source

// ---------------------------------------------------------------------------
// Cell pesticide record (file pst), one per cell with pesticide. The letters
// are those of the pesticide cell routine.
namespace cell_pesticide {
// The named fields fill the record without a gap, 54 of them at 4 bytes each, so there is no spare
// slot and a new field means a larger record.
inline constexpr std::size_t kSize = 216;
inline constexpr std::size_t kApplicationRate = 0;
inline constexpr std::size_t kApplicationEfficiency = 4;
inline constexpr std::size_t kFoliarInterception = 8;
inline constexpr std::size_t kIncorporationDepth = 12;
inline constexpr std::size_t kDaysToStorm = 16;
inline constexpr std::size_t kFoliarHalfLife = 20;
inline constexpr std::size_t kApplied = 24;  // A
inline constexpr std::size_t kSoilHalfLife = 28;
inline constexpr std::size_t kWashoffShare = 32;
inline constexpr std::size_t kKoc = 36;
inline constexpr std::size_t kCellArea = 40;
inline constexpr std::size_t kIncorporatedShare = 44;
inline constexpr std::size_t kWashoffThreshold = 48;
inline constexpr std::size_t kOrganicMatter = 52;
inline constexpr std::size_t kCell = 56;    // int
inline constexpr std::size_t kSoilId = 60;  // int
inline constexpr std::size_t kBulkDensity = 64;
inline constexpr std::size_t kPorosity = 68;
inline constexpr std::size_t kTotalPorosity = 72;
inline constexpr std::size_t kEnrichment = 76;  // ER
inline constexpr std::size_t kTextureFactor = 80;
inline constexpr std::size_t kSediment = 84;  // pounds
inline constexpr std::size_t kKd = 88;
inline constexpr std::size_t kB = 92;
// This is a second slot for the quantity A already stored at kApplied, and kSolubleAgain likewise
// repeats kSoluble. Both places have to be filled, or a dump would show two different values for
// one quantity.
inline constexpr std::size_t kAppliedAgain = 96;  // A
inline constexpr std::size_t kFoliar = 100;       // F
inline constexpr std::size_t kFoliarTotal = 104;  // F_t
inline constexpr std::size_t kFoliarResidueBefore = 108;
inline constexpr std::size_t kSoilTotal = 112;  // S_t
inline constexpr std::size_t kSoil = 116;       // S
inline constexpr std::size_t kSoilResidueBefore = 120;
// The soil concentration has one slot before incorporation and one after, as do the foliar and
// soil residues with their "before" slots. They are stages of one calculation, so adding them
// together would be meaningless.
inline constexpr std::size_t kSoilConcBeforeIncorporation = 124;
inline constexpr std::size_t kSoilConc = 128;       // C_s
inline constexpr std::size_t kFoliarResidue = 132;  // R_f
inline constexpr std::size_t kSoilResidue = 136;    // R_s
inline constexpr std::size_t kRainfall = 140;
inline constexpr std::size_t kRunoff = 144;
inline constexpr std::size_t kWashoff = 148;        // W
inline constexpr std::size_t kSoilAtStorm = 152;    // C_t
inline constexpr std::size_t kInfiltration = 156;   // I
inline constexpr std::size_t kAfterLeaching = 160;  // C_l
inline constexpr std::size_t kLeached = 164;        // lb/acre
// This is a percentage, so one eighth is 12.5 and not 0.125.
inline constexpr std::size_t kLeachedShare = 168;   // percent
inline constexpr std::size_t kWaterConcUncapped = 172;
inline constexpr std::size_t kWaterConc = 176;
inline constexpr std::size_t kSoluble = 180;  // pounds
inline constexpr std::size_t kSolubleShare = 184;
inline constexpr std::size_t kSedimentConc = 188;  // c_s
inline constexpr std::size_t kEnrichedConc = 192;  // c_e
inline constexpr std::size_t kAttachedShare = 196;
inline constexpr std::size_t kWaterSolubility = 200;
inline constexpr std::size_t kAttachedPerAcre = 204;
inline constexpr std::size_t kAttached = 208;  // pounds
inline constexpr std::size_t kSolubleAgain = 212;

inline constexpr Field kFields[] = {
    {"application_rate", kApplicationRate},
    {"application_efficiency", kApplicationEfficiency},
    {"foliar_interception", kFoliarInterception},
    {"incorporation_depth", kIncorporationDepth},
    {"days_to_storm", kDaysToStorm},
    {"foliar_half_life", kFoliarHalfLife},
    {"applied", kApplied},
    {"soil_half_life", kSoilHalfLife},
    {"washoff_share", kWashoffShare},
    {"koc", kKoc},
    {"cell_area", kCellArea},
    {"incorporated_share", kIncorporatedShare},
    {"washoff_threshold", kWashoffThreshold},
    {"organic_matter", kOrganicMatter},
    {"cell", kCell, FieldKind::kInt},
    {"soil_id", kSoilId, FieldKind::kInt},
    {"bulk_density", kBulkDensity},
    {"porosity", kPorosity},
    {"total_porosity", kTotalPorosity},
    {"enrichment", kEnrichment},
    {"texture_factor", kTextureFactor},
    {"sediment", kSediment},
    {"kd", kKd},
    {"b", kB},
    {"applied_again", kAppliedAgain},
    {"foliar", kFoliar},
    {"foliar_total", kFoliarTotal},
    {"foliar_residue_before", kFoliarResidueBefore},
    {"soil_total", kSoilTotal},
    {"soil", kSoil},
    {"soil_residue_before", kSoilResidueBefore},
    {"soil_conc_before_incorporation", kSoilConcBeforeIncorporation},
    {"soil_conc", kSoilConc},
    {"foliar_residue", kFoliarResidue},
    {"soil_residue", kSoilResidue},
    {"rainfall", kRainfall},
    {"runoff", kRunoff},
    {"washoff", kWashoff},
    {"soil_at_storm", kSoilAtStorm},
    {"infiltration", kInfiltration},
    {"after_leaching", kAfterLeaching},
    {"leached", kLeached},
    {"leached_share", kLeachedShare},
    {"water_conc_uncapped", kWaterConcUncapped},
    {"water_conc", kWaterConc},
    {"soluble", kSoluble},
    {"soluble_share", kSolubleShare},
    {"sediment_conc", kSedimentConc},
    {"enriched_conc", kEnrichedConc},
    {"attached_share", kAttachedShare},
    {"water_solubility", kWaterSolubility},
    {"attached_per_acre", kAttachedPerAcre},
    {"attached", kAttached},
    {"soluble_again", kSolubleAgain},
};
static_assert(fields_fit(kFields, kSize) && kSolubleAgain + kFieldBytes == kSize);
}  // namespace cell_pesticide

// ---------------------------------------------------------------------------
// Routed pesticide record (file psr), one per routed cell with pesticide.
// The class arrays hold class k = 1..5 at base + 4k; the slot at the base
// itself holds 0.
namespace routed_pesticide {
inline constexpr std::size_t kSize = 248;
inline constexpr std::size_t kCell = 0;  // int
inline constexpr std::size_t kAttachedArriving = 4;
constexpr std::size_t by_class(std::size_t base, int k) {
  // There is no k - 1 here, unlike in the other records: each array has six slots and the one for
  // k = 0 is real storage. Class 3 of an array based at 32 lies at 32 + 12 = 44. Class 6 would
  // fall on slot 0 of the next array, which must stay 0.
  return base + kFieldBytes * static_cast<std::size_t>(k);
}
// Neighbouring arrays differ in unit: tons here, pounds in the next two, and tons again for the
// yield. Convert before combining them. The bases lie 24 bytes apart, six slots of 4, so adding a
// class means moving every base after this one.
inline constexpr std::size_t kSedimentEnteringBase = 8;    // tons
inline constexpr std::size_t kSedimentInBase = 32;         // pounds
inline constexpr std::size_t kAvailableOverlandBase = 56;  // pounds
inline constexpr std::size_t kRatioBase = 80;
inline constexpr std::size_t kSedimentYieldBase = 104;  // tons
inline constexpr std::size_t kClassWeightBase = 128;
// As the values are running sums, the total is at k = 5 and one class's own part is slot k minus
// slot k - 1. Sums of 1.0, 1.5 and 1.8 mean that class 3 contributed 0.3. The 0 in slot 0 makes
// the same subtraction work for class 1.
inline constexpr std::size_t kAttachedOutSumBase = 152;  // summed over classes 1..k
inline constexpr std::size_t kEnrichment = 176;
inline constexpr std::size_t kSedimentPerAcre = 180;
inline constexpr std::size_t kSoilId = 184;  // int
inline constexpr std::size_t kTextureFactor = 188;
inline constexpr std::size_t kKEffective = 192;
inline constexpr std::size_t kKd = 196;
inline constexpr std::size_t kWaterMass = 200;
inline constexpr std::size_t kRunoffVolume = 204;     // cubic feet
inline constexpr std::size_t kRecCell = 208;          // int
inline constexpr std::size_t kRecCellDivision = 212;  // int
inline constexpr std::size_t kAttachedLeaving = 216;
inline constexpr std::size_t kSolubleArriving = 220;
inline constexpr std::size_t kSedimentLeaving = 224;  // pounds
inline constexpr std::size_t kTotalPesticide = 228;
// The concentration before the cap is kept apart from the one at kConcentration, as in the cell
// pesticide record, but here the water solubility stands between the two.
inline constexpr std::size_t kConcentrationUncapped = 232;
inline constexpr std::size_t kWaterSolubility = 236;
inline constexpr std::size_t kConcentration = 240;
inline constexpr std::size_t kSolubleLeaving = 244;

// The runs have kClasses + 1 elements and start at suffix 0, so the dumped number equals the
// class: sediment_in_0 is the zero slot at byte 32 and sediment_in_5 lies at 52. With the default
// first of 1, each name would be one class too high.
inline constexpr Field kFields[] = {
    {"cell", kCell, FieldKind::kInt},
    {"attached_arriving", kAttachedArriving},
    {"sediment_entering_", kSedimentEnteringBase, FieldKind::kReal, kClasses + 1, 0},
    {"sediment_in_", kSedimentInBase, FieldKind::kReal, kClasses + 1, 0},
    {"available_overland_", kAvailableOverlandBase, FieldKind::kReal, kClasses + 1, 0},
    {"ratio_", kRatioBase, FieldKind::kReal, kClasses + 1, 0},
    {"sediment_yield_", kSedimentYieldBase, FieldKind::kReal, kClasses + 1, 0},
    {"class_weight_", kClassWeightBase, FieldKind::kReal, kClasses + 1, 0},
    {"attached_out_sum_", kAttachedOutSumBase, FieldKind::kReal, kClasses + 1, 0},
    {"enrichment", kEnrichment},
    {"sediment_per_acre", kSedimentPerAcre},
    {"soil_id", kSoilId, FieldKind::kInt},
    {"texture_factor", kTextureFactor},
    {"k_effective", kKEffective},
    {"kd", kKd},
    {"water_mass", kWaterMass},
    {"runoff_volume", kRunoffVolume},
    {"rec_cell", kRecCell, FieldKind::kInt},
    {"rec_cell_division", kRecCellDivision, FieldKind::kInt},
    {"attached_leaving", kAttachedLeaving},
    {"soluble_arriving", kSolubleArriving},
    {"sediment_leaving", kSedimentLeaving},
    {"total_pesticide", kTotalPesticide},
    {"concentration_uncapped", kConcentrationUncapped},
    {"water_solubility", kWaterSolubility},
    {"concentration", kConcentration},
    {"soluble_leaving", kSolubleLeaving},
};
static_assert(fields_fit(kFields, kSize) && kSolubleLeaving + kFieldBytes == kSize);
// The last class array must end exactly where kEnrichment starts, 152 + 20 + 4 = 176. The check
// fails if the number of classes changes while the bases stay put.
static_assert(by_class(kAttachedOutSumBase, kClasses) + kFieldBytes == kEnrichment);
}  // namespace routed_pesticide

}  // namespace stormcalc::layout

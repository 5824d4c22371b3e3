/*
 * Builds the water, sediment and chemical verification tables as text and writes them to the run's
 * table files. A table has one row per variable and one column per cell, starting with cell 1.
 * TableText collects the lines, while the table functions give it a label and a function that
 * turns one column into a field. write_table_headers must come first, since it sets the date the
 * pages show and writes the tables without columns. Later write_verification_tables converts the
 * water columns to the units shown, builds the same text with its columns and writes it over the
 * headers.
 */
#include "output/verification_tables.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>

#include "run/constants.h"
#include "run/output_file.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// A peak discharge of 1 cfs off one acre is 1.008333 inches per hour.
constexpr double kCfsPerAcreInchPerHour = 1.008333;

// Fixed length, whatever the number of columns. Row labels take 54 to 59 characters and a column
// takes ten, so nine columns end at 149 at most and a tenth would run past the dashes.
const std::string kDashes(150, '-');
constexpr const char* kTitleIndent = "                      ";
constexpr const char* kWaterCellIdLine =
    "                                                                             CELL ID\n";
// Blanks between the date and the page number of a page line.
constexpr int kPageLineBlanks = 60;

// One column of one row: a blank, the value in eight characters, a blank.
std::string real_field(const char* format, double value) {
  // The format brings its own blanks, and the width of eight is a minimum, not a limit: 123456.789
  // under " %8.2f " prints nine characters, which moves the rest of that row one place to the
  // right.
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}
std::string int_field(int32_t value) {
  char text[32];
  // Ten characters for values of up to eight digits, the same as a real field, so cell numbers
  // stand above their values.
  std::snprintf(text, sizeof text, " %8d ", value);
  return text;
}
// Must stay as wide as a printed field (ten characters), or the columns after a blank cell slip
// out of line. The same holds for the "n/a" text below.
const std::string kBlankField = " " + std::string(8, ' ') + " ";
const std::string kNotApplicable = "    n/a   ";

// The text of a table as it is built: lines copied as they are, the heading
// line that takes the cell numbers, and value rows that take one field per
// column.
class TableText {
 public:
  // Keeps a reference to the state, so the state must outlive this object. `columns` has to be
  // below kTableColumns, because entries 1 to `columns` of the tables are read without a check.
  TableText(const VerificationState& state, int columns) : state_(state), columns_(columns) {}

  void line(std::string_view text) { text_ += text; }
  void dashes() { text_ += kDashes + "\n"; }

  // The heading line that lists the cell numbers.
  template <typename Column>
  void cell_ids(std::string_view label, const std::array<Column, kTableColumns>& table) {
    // Columns count from 1 and entry 0 is passed over. With no columns the label stands alone on
    // its line, which is how the headers come out.
    text_ += label;
    for (int c = 1; c <= columns_; ++c)
      text_ += int_field(table[static_cast<std::size_t>(c)].cell_number);
    text_ += "\n";
  }

  // Callers name Column explicitly, as in row<W>, because it cannot be deduced from a lambda
  // passed where a std::function is expected. `field` should return ten characters to keep the
  // columns in line.
  template <typename Column>
  void row(std::string_view label, const std::array<Column, kTableColumns>& table,
           const std::function<std::string(const Column&)>& field) {
    text_ += label;
    for (int c = 1; c <= columns_; ++c) text_ += field(table[static_cast<std::size_t>(c)]);
    text_ += "\n";
  }

  // "date\n", blanks and "Page n.\n"; the sediment pages end in a form feed.
  void page_line(int page, bool form_feed) {
    text_ += state_.date + "\n" + std::string(kPageLineBlanks, ' ') + "Page " +
             std::to_string(page) + ".\n";
    // The form feed comes after the page line, so the next page's title starts on a fresh sheet
    // when printed.
    if (form_feed) text_ += "\f";
  }

  void title(const char* name) {
    text_ += std::string(kTitleIndent) + "VERIFICATION TABLE NO. " + name + "\n\n";
  }

  // A reference into this object; verification_table_text returns it by value, so the copy is made
  // before its local TableText goes away.
  const std::string& text() const { return text_; }

 private:
  const VerificationState& state_;
  int columns_;
  std::string text_;
};

// A real field, or blanks where the row shows nothing for the cell.
template <typename Column>
std::function<std::string(const Column&)> real(const char* format, float Column::*member,
                                               bool blank_unless_positive = false) {
  // Captures the format pointer and the member pointer by value, so the function stays valid after
  // real() returns; the format itself must live on, as a string literal does.
  return [=](const Column& c) {
    const float v = c.*member;
    // Written as !(v > 0) so that a NaN is left blank along with zero and negative values.
    if (blank_unless_positive && !(v > 0)) return kBlankField;
    return real_field(format, v);
  };
}

// Prints the columns as they stand, so complete_water_column must already have turned areas,
// volume and times into the units the labels name. Rows marked blank_unless_positive leave the
// field empty for a cell that lacks the feature, while the others print a zero.
void water_table(TableText& t, const VerificationState& s, const std::string& watershed) {
  using W = WaterTableColumn;
  const auto& w = s.water;
  t.title("1: Water");
  t.line("Watershed: " + watershed + "\n\n");
  t.dashes();
  t.line(kWaterCellIdLine);
  t.cell_ids("  GROUP         VARIABLE               UNITS          ", w);
  t.dashes();
  t.row<W>(" Watershed     drainage area          acres...........", w,
           real(" %8.0f ", &W::drainage_area));
  t.row<W>("               total cell area        acres...........", w,
           real(" %8.3f ", &W::total_cell_area));
  t.row<W>("               feedlot area           % of cell area..", w,
           real(" %8.3f ", &W::feedlot_area, true));
  t.row<W>("               impoundment area       % of cell area..", w,
           real(" %8.3f ", &W::impoundment_area, true));
  t.row<W>("               receiving cell         id..............", w,
           [](const W& c) { return int_field(c.receiving_cell); });
  // Zero or less means there is no next cell to show, so the field is left blank instead of
  // printing a cell number 0.
  t.row<W>("               next routing cell      id..............", w, [](const W& c) {
    return c.next_routing_cell > 0 ? int_field(c.next_routing_cell) : kBlankField;
  });
  t.dashes();
  t.row<W>(" Overland      length                 feet............", w,
           real(" %8.2f ", &W::overland_length, true));
  // Blank or not is decided by the length, not by the time: a cell with overland flow whose time
  // rounds to nothing still shows 0.0000. The shallow flow rows below test their own values
  // instead.
  t.row<W>("               travel time            hours...........", w, [](const W& c) {
    return c.overland_length > 0 ? real_field(" %8.4f ", c.overland_time) : kBlankField;
  });
  t.dashes();
  t.row<W>(" Shallow Conc  length                 feet............", w,
           real(" %8.3f ", &W::shallow_length, true));
  t.row<W>("               velocity               fps.............", w,
           real(" %8.4f ", &W::shallow_velocity, true));
  t.row<W>("               travel time            hours...........", w,
           real(" %8.4f ", &W::shallow_time, true));
  t.dashes();
  t.row<W>(" Channel       top width              feet............", w,
           real(" %8.3f ", &W::channel_width));
  t.row<W>("               depth at bankfull      feet............", w,
           real(" %8.4f ", &W::channel_depth));
  t.row<W>("               segment length         feet............", w,
           real(" %8.2f ", &W::segment_length));
  t.row<W>("               velocity               fps.............", w,
           real(" %8.4f ", &W::channel_velocity));
  t.row<W>("               travel time            hours...........", w,
           real(" %8.4f ", &W::channel_time));
  t.row<W>("               time of concentration  hours...........", w,
           real(" %8.4f ", &W::time_concentration));
  t.dashes();
  t.row<W>(" Hydrograph    peak discharge outlet  cfs.............", w,
           real(" %8.2f ", &W::peak_discharge));
  t.row<W>("                                      inches/hour.....", w,
           real(" %8.4f ", &W::peak_rate));
  t.row<W>("               tot runoff vol outlet  acre-feet.......", w,
           real(" %8.4f ", &W::runoff_volume));
  t.row<W>("                                      inches..........", w,
           real(" %8.4f ", &W::runoff_depth));
  t.row<W>("               avg peak discharge     cfs.............", w,
           real(" %8.2f ", &W::average_peak));
  t.row<W>("               average runoff volume  acre-feet.......", w,
           real(" %8.4f ", &W::average_runoff_volume));
  t.row<W>("               runoff peak volume     % of runoff.....", w,
           real(" %8.4f ", &W::peak_volume_share));
  t.row<W>("               time to peak           hours...........", w,
           real(" %8.4f ", &W::time_to_peak));
  t.row<W>("               time to base           hours...........", w,
           real(" %8.4f ", &W::time_to_base));
  t.dashes();
  t.page_line(1, false);
}

// Group names of the particle classes (two lines for the two-word ones) and
// the word that names the class in the variable column.
struct ClassNames {
  const char* first;
  const char* second;
  const char* word;
};
// Indexed by class number from 1, with an empty entry 0; the order must match SedimentClassRows in
// the column's `classes`. The last entry is the total over the classes, which has rows on the
// first sediment page but no transport page.
constexpr ClassNames kClassNames[kTableClassRows + 1] = {
    {"", "", ""},
    {"Clay", "", "clay"},
    {"Silt", "", "silt"},
    {"Small", "Aggregate", "s-agg"},
    {"Large", "Aggregate", "l-agg"},
    {"Sand", "", "sand"},
    {"Total", "Sediment", "total"},
};
constexpr const char* kTransportNames[kTableClasses + 1] = {
    "",
    "2a: Sediment Transport--clay",
    "2b: Sediment Transport--silt",
    "2c: Sediment Transport--small aggregate",
    "2d: Sediment Transport--large aggregate",
    "2e: Sediment Transport--sand"};

// " group         variable                 units": 15, 25 and 17 characters.
// A variable of the full 25 ("tot in-cell s-agg sources") keeps one blank
// before its units, which give up a dot so that the columns stay in line.
std::string sediment_label(const char* group, const std::string& variable, const char* units) {
  // 1 + 14 + 24 + 1 + 17 = 57. A variable of 25 characters overflows its 24 and makes the label 58
  // long, so the cut takes the last dot of the units and the values start where they do in the
  // other rows.
  constexpr std::size_t kLabelChars = 57;
  char text[96];
  std::snprintf(text, sizeof text, " %-14s%-24s %s", group, variable.c_str(), units);
  std::string label = text;
  if (label.size() > kLabelChars) label.resize(kLabelChars);
  return label;
}

// Page 1 gives the amounts and concentrations by class with their total; then one page per class
// follows the transport through the partitions of the channel. `partitions` sets how many
// partition blocks are printed for all columns alike, and 0 leaves just the "All" block.
void sediment_table(TableText& t, const VerificationState& s, const std::string& watershed,
                    int partitions) {
  using S = SedimentTableColumn;
  const auto& sed = s.sediment;
  t.title("2: Sediment--all sources");
  t.line("Watershed: " + watershed + "\n");
  t.dashes();
  t.line(
      " PARTICLE                                                                            CELL "
      "ID\n");
  t.cell_ids(" SIZE CLASS    VARIABLE                 UNITS            ", sed);
  t.dashes();
  constexpr const char* kTons = "tons.............";
  constexpr const char* kConcentration = "lbs-sed/lbs-H2O..";
  for (int k = 1; k <= kTableClassRows; ++k) {
    const ClassNames& n = kClassNames[k];
    const std::string word = n.word;
    // Makes the field function for one variable of class k. It is wrapped in a std::function
    // because row() takes one, and k is copied in, so the function does not depend on the loop
    // variable.
    auto value = [k](const char* format, float SedimentClassRows::*member) {
      return std::function<std::string(const S&)>([=](const S& c) {
        return real_field(format, c.classes[static_cast<std::size_t>(k)].*member);
      });
    };
    t.row<S>(sediment_label(n.first, "upstream " + word + " amount", kTons), sed,
             value(" %8.2f ", &SedimentClassRows::upstream_amount));
    // The second word of a two-word class goes on this row, so "Small" and "Aggregate" stand one
    // under the other in the group column; for one-word classes it is empty.
    t.row<S>(sediment_label(n.second, "upstream " + word + " concen", kConcentration), sed,
             value(" %8.6f ", &SedimentClassRows::upstream_concentration));
    t.row<S>(sediment_label("", "tot in-cell " + word + " sources", kTons), sed,
             value(" %8.2f ", &SedimentClassRows::in_cell_sources));
    t.row<S>(sediment_label("", "downstream " + word + " amount", kTons), sed,
             value(" %8.2f ", &SedimentClassRows::downstream_amount));
    t.row<S>(sediment_label("", "downstream " + word + " concen", kConcentration), sed,
             value(" %8.6f ", &SedimentClassRows::downstream_concentration));
    t.dashes();
  }
  t.page_line(1, true);

  for (int k = 1; k <= kTableClasses; ++k) {
    const auto ku = static_cast<std::size_t>(k);
    t.title(kTransportNames[k]);
    t.line("Watershed: " + watershed + "\n");
    t.dashes();
    t.line(
        " PARTITION                                                                           "
        "  CELL ID\n");
    t.cell_ids(" NUMBER      VARIABLE                        UNITS         ", sed);
    t.dashes();
    // Like `value` above, but reads the rows that hold for the whole channel segment of class k
    // and do not vary by partition.
    auto all = [ku](const char* format, float TransportRows::*member) {
      return std::function<std::string(const S&)>(
          [=](const S& c) { return real_field(format, c.transport[ku].*member); });
    };
    t.row<S>(" All         constant of proportionality     non-dim.......", sed,
             all(" %8.2f ", &TransportRows::proportionality));
    // Scientific form because fall velocities of fine particles are tiny: 0.0000123 prints as
    // 1.23e-05, exactly eight characters, where six decimals would leave 0.000012.
    t.row<S>("             particle fall velocity          ft/sec........", sed,
             all(" %8.2e ", &TransportRows::fall_velocity));
    t.row<S>("             stream segment length           feet..........", sed,
             all(" %8.3f ", &TransportRows::segment_length));
    t.row<S>("             transport capacity factor       non-dim.......", sed,
             all(" %8.6f ", &TransportRows::capacity_factor));
    t.dashes();
    for (int p = 1; p <= partitions; ++p) {
      // p runs to the count given by the caller, which need not be this column's own count, so the
      // partition is fetched through partition_or_zero instead of by a direct index.
      auto part = [ku, p](const char* format, float TransportPartition::*member) {
        return std::function<std::string(const S&)>([=](const S& c) {
          return real_field(format, c.transport[ku].partition_or_zero(p).*member);
        });
      };
      char first[80];
      // The number takes the first two of the 13 characters that are blank in the rows below, so
      // the label is 59 characters long like theirs for numbers up to 99.
      std::snprintf(first, sizeof first,
                    "%2d           unit-wdth H2O dischrg           cfs/ft........", p);
      t.row<S>(first, sed, part(" %8.3f ", &TransportPartition::unit_discharge));
      t.row<S>("             unit-wdth trans capacity        lbs/sec/ft....", sed,
               part(" %8.3f ", &TransportPartition::unit_capacity));
      t.row<S>("             upstr unit-wdth dischrg         lbs/sec/ft....", sed,
               part(" %8.3f ", &TransportPartition::upstream_unit_discharge));
      t.row<S>("             dwnstr unit-wdth dischrg        lbs/sec/ft....", sed,
               part(" %8.3f ", &TransportPartition::downstream_unit_discharge));
      t.row<S>("             deposition number               non-dim.......", sed,
               part(" %8.6f ", &TransportPartition::deposition_number));
      t.dashes();
    }
    // Page 1 is the table of all sources, so class k is on page k + 1: clay on page 2, sand on
    // page 6.
    t.page_line(k + 1, true);
  }
}

// " chemical   group       variable         units": 12, 12, 17 and 13 characters.
std::string chemical_label(const char* chemical, const char* group, const char* variable,
                           const char* units) {
  // 1 + 11 + 12 + 17 + 13 = 54 characters. The widths pad short text but do not cut long text, so
  // a longer name would push the values of its row to the right.
  char text[96];
  std::snprintf(text, sizeof text, " %-11s%-12s%-17s%s", chemical, group, variable, units);
  return text;
}

// Prints the block shared by nitrogen, phosphorus and pesticide. `chemical` picks the chemical
// inside a column and the inner member pointer picks the value inside that chemical, so a row
// added here appears for all three.
void nutrient_rows(TableText& t, const VerificationState& s, const char* name,
                   NutrientRows ChemicalTableColumn::*chemical, bool enrichment_shown) {
  using C = ChemicalTableColumn;
  auto value = [chemical](float NutrientRows::*member) {
    return std::function<std::string(const C&)>(
        [=](const C& c) { return real_field(" %8.3f ", (c.*chemical).*member); });
  };
  constexpr const char* kPounds = "pounds.......";
  t.row<C>(chemical_label(name, "dissolved", "decay factor", "percent......"), s.chemical,
           value(&NutrientRows::decay_factor));
  struct Group {
    const char* name;
    float NutrientRows::*in;
    float NutrientRows::*local;
    float NutrientRows::*out;
  };
  // The first group has no name because "dissolved" already stands on the decay factor row just
  // above it. The name is printed on the first of a group's three rows and left blank on the other
  // two.
  const Group groups[] = {
      {"", &NutrientRows::dissolved_in, &NutrientRows::dissolved_local,
       &NutrientRows::dissolved_out},
      {"attached", &NutrientRows::attached_in, &NutrientRows::attached_local,
       &NutrientRows::attached_out},
      {"total", &NutrientRows::total_in, &NutrientRows::total_local, &NutrientRows::total_out},
  };
  for (const Group& g : groups) {
    t.row<C>(chemical_label("", g.name, "in from cells", kPounds), s.chemical, value(g.in));
    t.row<C>(chemical_label("", "", "generated local", kPounds), s.chemical, value(g.local));
    t.row<C>(chemical_label("", "", "out of cell", kPounds), s.chemical, value(g.out));
  }
  const std::string er = chemical_label("", "", "enrichment ratio", "non-dim......");
  if (enrichment_shown) {
    t.row<C>(er, s.chemical, value(&NutrientRows::enrichment_ratio));
  } else {
    // Ignores the column and prints "n/a" for all cells, so whatever the enrichment ratio holds
    // for such a chemical never reaches the table.
    t.row<C>(er, s.chemical, [](const C&) { return kNotApplicable; });
  }
  t.dashes();
}

void chemical_table(TableText& t, const VerificationState& s, const std::string& watershed) {
  using C = ChemicalTableColumn;
  t.title("3: Chemicals");
  t.line("Watershed: " + watershed + "\n\n");
  t.dashes();
  t.line(kWaterCellIdLine);
  t.cell_ids(" CHEMICAL   GRP         VAR              UNITS        ", s.chemical);
  t.dashes();
  nutrient_rows(t, s, "Nitrogen", &C::nitrogen, true);
  nutrient_rows(t, s, "Phosphorus", &C::phosphorus, true);
  nutrient_rows(t, s, "Pesticide", &C::pesticide, false);
  auto cod = [](const char* format, float CodRows::*member) {
    return std::function<std::string(const C&)>(
        [=](const C& c) { return real_field(format, c.cod.*member); });
  };
  constexpr const char* kPpm = "ppm..........";
  constexpr const char* kPounds = "pounds.......";
  t.row<C>(chemical_label("COD", "", "decay factor", "percent......"), s.chemical,
           cod(" %8.3f ", &CodRows::decay_factor));
  t.row<C>(chemical_label("", "", "in from cells", kPpm), s.chemical,
           cod(" %8.0f ", &CodRows::in_ppm));
  // The variable is left blank on the pounds rows: they continue the ppm row above them, giving
  // the same COD as a mass instead of a concentration.
  t.row<C>(chemical_label("", "", "", kPounds), s.chemical, cod(" %8.3f ", &CodRows::in_pounds));
  t.row<C>(chemical_label("", "", "generated local", kPpm), s.chemical,
           cod(" %8.0f ", &CodRows::local_ppm));
  t.row<C>(chemical_label("", "", "", kPounds), s.chemical, cod(" %8.3f ", &CodRows::local_pounds));
  t.row<C>(chemical_label("", "", "out of cell", kPpm), s.chemical,
           cod(" %8.0f ", &CodRows::out_ppm));
  t.row<C>(chemical_label("", "", "", kPounds), s.chemical, cod(" %8.3f ", &CodRows::out_pounds));
  t.dashes();
  t.page_line(1, false);
}

// What a value becomes as a share of, or per unit of, a whole that may be
// missing: a cell without an area, or a column that routing never reached.
float per(double value, double whole) {
  // A whole that is zero, negative or NaN gives 0, which keeps "inf" and "nan" out of the table.
  // The division is done in double and narrowed once at the end.
  return whole > 0 ? static_cast<float>(value / whole) : 0.0f;
}

}  // namespace

std::string page_date(std::time_t when) {
  char text[32];
  // localtime_r fills this local struct, so no static buffer is shared with other callers. %e pads
  // the day with a blank, so day 5 takes as much room as day 15. A text that does not fit gives an
  // empty string.
  std::tm local{};
  localtime_r(&when, &local);
  if (std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", &local) == 0) return "";
  return text;
}

// Works on the state alone and writes nothing. With `columns` 0 the result is the header form: all
// labels and rules, no values, and no partition blocks, since cell 1 is not consulted then. A
// table number outside the three gives an empty string.
std::string verification_table_text(const VerificationState& state, int table,
                                    const std::string& watershed, int columns) {
  TableText t(state, columns);
  switch (table) {
    case kWaterTable:
      water_table(t, state, watershed);
      break;
    case kSedimentTable:
      // Every column shows as many partitions as cell 1 has.
      sediment_table(t, state, watershed, columns > 0 ? state.sediment[1].partitions : 0);
      break;
    case kChemicalTable:
      chemical_table(t, state, watershed);
      break;
    default:
      break;
  }
  return t.text();
}

namespace {

void write_text(Run& run, int table, const std::string& text) {
  std::FILE* f = run.files.table[table].get();
  // The flush forces buffered bytes out now, so a full disk is noticed here and reported with the
  // file's name. The caller must have checked that the table's file is open.
  if (std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fflush(f) != 0) {
    stop_with_message(run, format_text("\nError: could not write output file [%s]\n",
                                       run.names.table[table].c_str()));
  }
}

}  // namespace

void write_table_headers(Run& run) {
  // Set before any text is built, because the page lines read it. The finished tables reuse it, so
  // they carry the time the headers were written, not the time the run ended.
  run.verification.date = page_date(std::time(nullptr));
  for (int k = kWaterTable; k <= kChemicalTable; ++k) {
    // A table whose file is not open was not asked for and is passed over.
    if (!run.files.table[k]) continue;
    write_text(run, k, verification_table_text(run.verification, k, run.names.data, 0));
  }
}

// Converts the column in place, so it must run once per column: 7200 seconds become 2 hours, and a
// second call would divide those 2 hours again. Cell area, drainage area and runoff depth are read
// but left as they are.
void complete_water_column(WaterTableColumn& c) {
  c.feedlot_area = per(c.feedlot_area, c.total_cell_area);
  c.impoundment_area = per(c.impoundment_area, c.total_cell_area);
  c.peak_rate = per(c.peak_discharge, c.drainage_area * kCfsPerAcreInchPerHour);
  // Inches over acres to acre-feet: 2 inches off 60 acres is 120 acre-inches, or 10 acre-feet. The
  // cast carries the product in double until the result is stored.
  c.runoff_volume =
      static_cast<float>(static_cast<double>(c.runoff_depth) * c.drainage_area / kInchesPerFoot);
  c.time_to_peak = static_cast<float>(c.time_to_peak / kSecondsPerHour);
  c.time_to_base = static_cast<float>(c.time_to_base / kSecondsPerHour);
}

// To be called once per run, after the columns have been filled and write_table_headers has set
// the date, since the water columns are converted in place on the way.
void write_verification_tables(Run& run) {
  VerificationState& v = run.verification;
  // Entry 0 is unused, so kTableColumns - 1 cells fit; a larger watershed shows its first cells
  // and the rest are left out.
  const int columns = std::min(run.num_cells, kTableColumns - 1);
  for (int i = 1; i <= columns; ++i) {
    const auto iu = static_cast<std::size_t>(i);
    v.water[iu].cell_number = i;
    v.sediment[iu].cell_number = i;
    v.chemical[iu].cell_number = i;
    // Just the water table reads these columns here, so without its file they keep the units they
    // were stored in.
    if (run.files.table[kWaterTable]) complete_water_column(v.water[iu]);
  }
  for (int k = kWaterTable; k <= kChemicalTable; ++k) {
    if (!run.files.table[k]) continue;
    for (int i = 1; i <= columns; ++i) {
      // The carriage return lets the next message overwrite this one on the same console line.
      run.trace.print("   %d ... Verification Table Being Created          \r", i);
    }
    // The whole table replaces the header written at the start.
    std::rewind(run.files.table[k].get());
    // The file is rewound but not cut, so the new text must be at least as long as the header or
    // old text would remain after it. It is, because it repeats the header's labels, date and
    // watershed name and adds fields and partition blocks to them.
    write_text(run, k, verification_table_text(v, k, run.names.data, columns));
    // Put in place with the run's other files when the run ends.
    finish_output(run, run.files.table[k], run.names.table[k]);
  }
}

}  // namespace stormcalc

#include "model/driver.h"

#include <cstring>
#include <ctime>
#include <filesystem>

#include "hydrology/peak_flow.h"
#include "input/debug_flags.h"
#include "input/input_reader.h"
#include "model/loops.h"
#include "model/route_walk.h"
#include "output/results.h"
#include "output/verification_tables.h"
#include "routing/receiving_cells.h"
#include "routing/source_cells.h"
#include "run/output_file.h"
#include "run/output_names.h"
#include "run/run.h"
#include "run/stop.h"

namespace stormcalc {

namespace {

// Watersheds below this size may have verification tables and DEBUG.FLG traces.
constexpr int kSmallWatershedCells = 9;

void print_usage(Run& run) {
  static const char* const kUsage[] = {
      "\nTORVA LVB version 5.00 modified to use Kinnell L factor\n",
      "Supply the following command line arguments:\n",
      "     stormcalc wshed.dat 0 1 1\n",
      "Where 'wshed.dat' is the name of the data file to be analyzed.",
      "and the 0 or 1 determines whether or not TORVA should produce.",
      "a GIS formatted output file.  The second 0 or 1 flag is an ",
      "indicator to turn on the creation of the binary files.  The third",
      "0 or 1 flag is to turn on the file creation for the source acct",
  };
  for (const char* line : kUsage) run.trace.print("%s\n", line);
}

void print_erosion_method(Run& run) {
  switch (run.switches.erosion_method) {
    case 1:
      run.trace.print("L via Desmet and Govers (1996) method \n");
      break;
    case 2:
      run.trace.print("L via Kinnell (2004) method \n");
      break;
    case 3:
      run.trace.print("Erosion via USLE-M lite \n");
      break;
    case 4:
      run.trace.print("Erosion via USLE-M \n");
      break;
    default:
      break;
  }
}

char first_char(const std::string& arg) {
  return arg.empty() ? '\0' : arg[0];
}

// Argument 2 is the GIS switch, argument 4 source accounting (argument 3 is
// accepted and not read); letters anywhere from argument 2 on: S/s sediment
// traces, h hydrograph listings, N/n/D/d accepted and ignored.
void read_switches(Run& run, const std::vector<std::string>& args) {
  run.switches.gis = first_char(args[2]) == '1';
  if (args.size() > 4 && first_char(args[4]) == '1') run.switches.source_accounting = true;
  for (std::size_t k = 2; k < args.size(); ++k) {
    char c = first_char(args[k]);
    if (c == 'S' || c == 's') run.trace.set_sediment(true);
    if (c == 'h') run.switches.hydrograph_listing = true;
  }
}

// The cell hydrology file and the hydrograph listing share the suffix hyd.
void refuse_hyd_clash(Run& run, std::FILE* data) {
  if (!run.switches.hydrograph_listing) return;
  read_control_line(run, data);
  std::rewind(data);
  if (run.switches.binary_files != 0) {
    stop_with_message(
        run, format_text("\nError: the binary-file switch of data file [%s] and the hydrograph "
                         "listing switch h both write %s; leave one of them off\n",
                         run.names.data.c_str(), output_name(run.names.data, "hyd").c_str()));
  }
}

// DEBUG.FLG is read only for small watersheds; it switches on the traces and
// the verification tables.
void read_debug_file(Run& run, int32_t num_cells) {
  FileHandle flags(std::fopen(run.names.debug_flags.c_str(), "rb"));
  if (!flags || num_cells >= kSmallWatershedCells) return;
  read_debug_flags(run.trace, flags.get());
  static const char* const kTableSuffix[] = {"", "vt1", "vt2", "vt3"};
  for (int k = 1; k <= 3; ++k) {
    if (!run.trace.a(k)) continue;
    run.names.table[k] = output_name(run.names.data, kTableSuffix[k]);
    run.files.table[k] = create_output(run, run.names.table[k], "w+");
  }
  write_table_headers(run);
}

void open_hydrograph_listings(Run& run) {
  FileNames& n = run.names;
  n.imp_listing = output_name(n.data, "imp");
  n.hyd_listing = output_name(n.data, "hyd");
  run.files.imp_listing = create_output(run, n.imp_listing, "w");
  run.files.hyd_listing = create_output(run, n.hyd_listing, "w");
  std::fputs("Column  Increment      Top Flow        Bottom Flow     Duration\n",
             run.files.hyd_listing.get());
  std::fputs("                         cfs               cfs           secs   \n",
             run.files.hyd_listing.get());
  std::fputs("Column  Imp.     Number of   Imp. Peak Flow    Base Duration    Duration\n",
             run.files.imp_listing.get());
  std::fputs("                 Increments        cfs              secs           secs\n",
             run.files.imp_listing.get());
}

// A storm type word that names no distribution runs as type III; the
// console says so, since a slip such as "ii" or "IV" would pass unseen. Only
// the TR-55 peak discharge reads the type.
void warn_unnamed_storm_type(Run& run) {
  const WATERSHED_INFO& w = run.watershed;
  if (w.hydrology_method == 1 || storm_type_named(w.storm_type)) return;
  const int length = static_cast<int>(strnlen(w.storm_type, sizeof w.storm_type));
  run.trace.print(
      "\nWarning: storm type [%.*s] of data file [%s] is not I, IA, II or III; the "
      "run uses type III.\n",
      length, w.storm_type, run.names.data.c_str());
}

}  // namespace

int run_stormcalc(Run& run, const std::vector<std::string>& args) {
  if (args.size() < 3) {
    print_usage(run);
    return 0;
  }
  run.trace.print("TORVA-X version 1.00    updated 16 March 2004  \n");
  print_erosion_method(run);
  const std::time_t start = std::time(nullptr);

  FileNames& names = run.names;
  names.data = args[1];
  if (!has_replaceable_suffix(names.data)) {
    stop_with_message(run, format_text("\nError: data file name [%s] is too short: its last "
                                       "three characters are replaced to name the output "
                                       "files\n",
                                       names.data.c_str()));
  }
  names.results = output_name(names.data, "nps");
  read_switches(run, args);

  FileHandle data(std::fopen(names.data.c_str(), "rb"));
  if (!data) {
    // An empty results file marks the failed run, unless one from an
    // earlier run is there to keep.
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(names.results, ec))) {
      run.files.results = create_output(run, names.results, "w");
      close_output(run, run.files.results, names.results);
    }
    run.trace.print("Error: Data file [%s] not present...\n", names.data.c_str());
    return 1;
  }
  refuse_hyd_clash(run, data.get());
  run.files.results = create_output(run, names.results, "w");

  const int32_t previewed_cells = preview_cell_count(data.get());
  std::rewind(data.get());
  read_debug_file(run, previewed_cells);

  if (run.switches.gis) {
    names.gis = output_name(names.data, "gis");
    run.files.gis = create_output(run, names.gis, "w");
  }
  if (run.switches.hydrograph_listing) open_hydrograph_listings(run);

  run.trace.print("\n reading input data file \n");
  run.stage = "the reading of the data file";
  read_watershed(run, data.get(), {run.sharing.read_threads, run.sharing.read_chunk_bytes});
  data.reset();
  warn_unnamed_storm_type(run);

  if (run.switches.error_check == 1) open_error_log(run);

  {
    // One receiving map serves both loops; it is not needed after them.
    const ReceivingMap receiving(run);
    run.trace.print("\n running loop to calc flow paths\n");
    run.stage = "loop 1";
    loop_1a(run, receiving);

    run.trace.print("\n calculatiing erosion in cells \n");
    run.stage = "loop 1b";
    loop_1b(run, receiving);
  }

  // The cell pesticide and cell hydrology files are complete after loop 1b.
  finish_output(run, run.files.cell_pesticide, names.cell_pesticide);
  finish_output(run, run.files.cell_hydrology, names.cell_hydrology);

  run.stage = "the source cell lists";
  run.outlet_cell = SRC_CELLS(run, run.num_cells);

  run.trace.print("\n routing sediment\n");
  run.stage = "the routing";
  ROUTING(run, run.outlet_cell);
  finish_output(run, run.files.routed_pesticide, names.routed_pesticide);

  run.trace.print("\n outputing results\n");
  run.stage = "the results output";
  const unsigned write_threads =
      run.sharing.write_threads != 0 ? run.sharing.write_threads : default_write_threads();
  write_results(run, run.files.results.get(), run.files.gis.get(), write_threads,
                run.sharing.write_chunk_cells);

  run.trace.print("\n\n");
  run.trace.print("TORVA-X version 1.00    updated 16 March 2004    FINISHED \n");
  const std::time_t finish = std::time(nullptr);
  run.trace.print("elapsed time %d seconds\n", static_cast<int>(std::difftime(finish, start)));

  run.stage = "the verification tables";
  if (run.num_cells <= kSmallWatershedCells) write_verification_tables(run);
  // Every file of the run appears now, whole, in place of the earlier one.
  run.stage = "the closing of the output files";
  put_outputs_in_place(run);
  return 0;
}

}  // namespace stormcalc

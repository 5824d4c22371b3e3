// Reading a large watershed input file: cells per second, the cost against a
// plain sequential read of the same file, peak memory and bytes per cell.
//
//   reader_bench [DATA_FILE]
// Without a file, a 1,000,000-cell watershed is generated with wsgen.

#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "input/input_reader.h"
#include "run/run.h"
#include "run/stop.h"
#include "run/storage.h"
#include "timing.h"

namespace {

using Clock = std::chrono::steady_clock;

long peak_rss_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Bytes read, touching every byte (counting line ends) so nothing is skipped.
double raw_read_seconds(const std::string& path, long long& lines, long long& bytes) {
  auto start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<char> buffer(1 << 20);
  lines = 0;
  bytes = 0;
  std::size_t got;
  while ((got = std::fread(buffer.data(), 1, buffer.size(), f)) > 0) {
    bytes += static_cast<long long>(got);
    for (std::size_t k = 0; k < got; ++k) lines += buffer[k] == '\n';
  }
  std::fclose(f);
  return bench::seconds_since(start);
}

// Line by line into a fixed buffer, as a plain line reader would.
double line_read_seconds(const std::string& path) {
  auto start = Clock::now();
  std::FILE* f = std::fopen(path.c_str(), "rb");
  char line[149];
  long long count = 0;
  while (std::fgets(line, sizeof line, f) != nullptr) ++count;
  std::fclose(f);
  volatile long long sink = count;
  (void)sink;
  return bench::seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::string path;
  if (argc > 1) {
    path = argv[1];
  } else {
#ifdef RILL_WSGEN
    path = "reader_bench_1000000.dat";
    std::string command = std::string(RILL_WSGEN) + " 1000000 " + path;
    std::printf("generating %s ...\n", path.c_str());
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "wsgen failed\n");
      return 1;
    }
#else
    std::fprintf(stderr, "usage: reader_bench DATA_FILE (wsgen not built)\n");
    return 2;
#endif
  }

  long long lines = 0;
  long long bytes = 0;
  double raw = raw_read_seconds(path, lines, bytes);  // also warms the page cache
  raw = std::min(raw, raw_read_seconds(path, lines, bytes));
  double by_line = line_read_seconds(path);
  by_line = std::min(by_line, line_read_seconds(path));

  // Best of three reads, each into a fresh run (the machine may be busy);
  // then one read by a single thread.
  long rss_before = peak_rss_kib();
  double reading = 1e30;
  double one_thread = 0;
  int num_cells = 0;
  std::FILE* sink = std::fopen("/dev/null", "w");
  for (int pass = 0; pass < 4; ++pass) {
    stormcalc::Run run;
    run.names.data = path;
    run.trace.out = sink;
    std::FILE* data = std::fopen(path.c_str(), "rb");
    stormcalc::ReadOptions options;
    if (pass == 3) options.threads = 1;
    auto start = Clock::now();
    try {
      stormcalc::read_watershed(run, data, options);
    } catch (const stormcalc::Stop&) {
      std::fprintf(stderr, "the reader stopped on %s\n", path.c_str());
      return 1;
    }
    if (pass < 3) {
      reading = std::min(reading, bench::seconds_since(start));
    } else {
      one_thread = bench::seconds_since(start);
    }
    std::fclose(data);
    num_cells = run.num_cells;
  }
  long rss_after = peak_rss_kib();

  // Making the table and first writing every record from one thread: the
  // system clears the memory as it is first written, a cost the reader's
  // threads share.
  double creating = 1e30;
  for (int pass = 0; pass < 3; ++pass) {
    stormcalc::Run run;
    auto start = Clock::now();
    stormcalc::create_cell_records(run, num_cells);
    for (stormcalc::COLLUMN_INFO& c : run.cells) c.col_number = 1;
    creating = std::min(creating, bench::seconds_since(start));
  }

  const double cells = num_cells;
  std::printf("cells:                    %d (%lld lines, %.1f MB)\n", num_cells, lines,
              static_cast<double>(bytes) / 1e6);
  std::printf("reader:                   %.3f s, %.0f cells/s\n", reading, cells / reading);
  std::printf("reader, one thread:       %.3f s\n", one_thread);
  std::printf("records first written:    %.3f s (one thread; the reader's threads share it)\n",
              creating);
  std::printf("plain read (bytes):       %.3f s   ratio reader/plain %.2f\n", raw, reading / raw);
  std::printf("plain read (lines):       %.3f s   ratio reader/plain %.2f\n", by_line,
              reading / by_line);
  std::printf("peak memory:              %.1f MiB\n", rss_after / 1024.0);
  std::printf("memory per cell:          %.0f bytes (peak growth while reading)\n",
              (rss_after - rss_before) * 1024.0 / cells);
  std::printf("sizeof(COLLUMN_INFO):     %zu bytes\n", sizeof(stormcalc::COLLUMN_INFO));
  return 0;
}

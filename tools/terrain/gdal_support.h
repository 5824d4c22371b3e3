#pragma once
// GDAL as the terrain generator uses it: drivers registered once, nothing
// ever printed by the library, and its failures collected so that the caller
// can say in its own words what went wrong.

#include <gdal.h>
#include <ogr_srs_api.h>

#include <memory>
#include <string>
#include <type_traits>

namespace terrain::gdal {

// Registers every driver once and silences GDAL's own console messages.
void init();

// While alive, collects the failures GDAL reports on this thread instead of
// letting them through to the console.
class ErrorTrap {
 public:
  ErrorTrap();
  ~ErrorTrap();
  ErrorTrap(const ErrorTrap&) = delete;
  ErrorTrap& operator=(const ErrorTrap&) = delete;
  bool failed() const { return failed_; }
  void clear() { failed_ = false; }

 private:
  static void CPL_STDCALL handler(CPLErr level, CPLErrorNum, const char*);
  bool failed_ = false;
};

struct DatasetCloser {
  void operator()(GDALDatasetH h) const {
    if (h) GDALClose(h);
  }
};
using Dataset = std::unique_ptr<std::remove_pointer_t<GDALDatasetH>, DatasetCloser>;

struct SrsReleaser {
  void operator()(OGRSpatialReferenceH h) const {
    if (h) OSRRelease(h);
  }
};
using Srs = std::unique_ptr<std::remove_pointer_t<OGRSpatialReferenceH>, SrsReleaser>;

// A coordinate system's name with its authority code when it has one,
// e.g. "WGS 84 / UTM zone 17N (EPSG:32617)"; "none" for a null handle.
std::string srs_name(OGRSpatialReferenceH srs);

// The coordinate system as one line of WKT; empty for a null handle.
std::string srs_wkt(OGRSpatialReferenceH srs);

}  // namespace terrain::gdal

#include "gdal_support.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <mutex>

namespace terrain::gdal {

void init() {
  static std::once_flag once;
  std::call_once(once, [] {
    CPLSetErrorHandler(CPLQuietErrorHandler);
    GDALAllRegister();
    // Rasters are read and written once, a band of blocks at a time: a small
    // block cache will do, and keeps the memory for the drainage that follows.
    constexpr GIntBig kCacheBytes = 128 << 20;
    if (!CPLGetConfigOption("GDAL_CACHEMAX", nullptr)) GDALSetCacheMax64(kCacheBytes);
  });
}

ErrorTrap::ErrorTrap() {
  init();
  CPLPushErrorHandlerEx(&ErrorTrap::handler, this);
}

ErrorTrap::~ErrorTrap() {
  CPLPopErrorHandler();
}

void CPL_STDCALL ErrorTrap::handler(CPLErr level, CPLErrorNum, const char*) {
  if (level >= CE_Failure) static_cast<ErrorTrap*>(CPLGetErrorHandlerUserData())->failed_ = true;
}

std::string srs_name(OGRSpatialReferenceH srs) {
  if (!srs) return "none";
  const char* name = OSRGetName(srs);
  std::string out = name && *name ? name : "unnamed coordinate system";
  const char* target = OSRIsProjected(srs) ? "PROJCS" : OSRIsGeographic(srs) ? "GEOGCS" : nullptr;
  const char* auth = OSRGetAuthorityName(srs, target);
  const char* code = OSRGetAuthorityCode(srs, target);
  if (auth && code) return out + " (" + auth + ":" + code + ")";
  // A description without its code (an ESRI .prj) is named by the code it
  // matches when that is plain, as for UTM zones.
  constexpr int kSureMatch = 90;  // per cent
  int count = 0;
  int* confidence = nullptr;
  OGRSpatialReferenceH* matches = OSRFindMatches(srs, nullptr, &count, &confidence);
  if (count > 0 && confidence[0] >= kSureMatch) {
    const char* found_auth = OSRGetAuthorityName(matches[0], nullptr);
    const char* found = OSRGetAuthorityCode(matches[0], nullptr);
    if (found_auth && found) out += std::string(" (") + found_auth + ":" + found + ")";
  }
  OSRFreeSRSArray(matches);
  CPLFree(confidence);
  return out;
}

std::string srs_wkt(OGRSpatialReferenceH srs) {
  if (!srs) return "";
  char* wkt = nullptr;
  if (OSRExportToWkt(srs, &wkt) != OGRERR_NONE) {
    CPLFree(wkt);
    return "";
  }
  std::string out = wkt ? wkt : "";
  CPLFree(wkt);
  return out;
}

}  // namespace terrain::gdal

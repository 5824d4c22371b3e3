// The demonstration script over arbitrary text: its header, the order of its pictures over
// cycles and the wait of each.

#include <cstddef>
#include <cstdint>
#include <string>

#include "raster/demo_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace rillview;
  DemoShow show = DemoShow::from_text(std::string(reinterpret_cast<const char*>(data), size));
  if (!show.ok()) return 0;
  if (show.wait().count() < 0) __builtin_trap();  // a wait is never negative
  // A show may cycle without end; a few cycles' worth of pictures say enough.
  for (int i = 0; i < 1000 && !show.finished(); ++i) {
    const auto name = show.nextPicture();
    if (!name) break;
    if (name->size() > size) __builtin_trap();  // a name is part of the text
  }
  const auto now = DemoShow::Clock::now();
  if (const auto ms = show.pollFor(now, now); ms && (*ms < 0 || *ms > kDemoPollMs))
    __builtin_trap();
  return 0;
}

// What the fuzz targets share: a property that must hold, or a crash that
// libFuzzer keeps with the input that caused it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace tagshift::fuzz {

inline void require(bool holds, const char *property) {
  if (holds) {
    return;
  }
  std::fprintf(stderr, "property broken: %s\n", property);
  std::abort();
}

} // namespace tagshift::fuzz

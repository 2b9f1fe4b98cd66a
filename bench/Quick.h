#pragma once
// Quick mode (ORVENT_BENCH_QUICK=1, set by `scripts/bench --quick`): every
// benchmark runs once on small inputs, so CI sees that each one still runs.
// Its figures mean nothing.
#include <cstdlib>
#include <cstring>

inline bool BenchQuick() {
  const char *v = std::getenv("ORVENT_BENCH_QUICK");
  return v && std::strcmp(v, "1") == 0;
}

// `full` normally, `quick` in quick mode.
template <typename T> T FullOrQuick(T full, T quick) { return BenchQuick() ? quick : full; }

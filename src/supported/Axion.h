#pragma once
// Аксион СР-01.16 pulse counter (code 12): every column is a counter.
#include "supported/Counters.h"

namespace supported {

class TAxion : public TPulseCounter {
  ORVENT_OBJECT(TAxion, "uCore.Supported.Axion")
public:
  using TPulseCounter::TPulseCounter;
};

} // namespace supported

#pragma once
// Пульсар 10 pulse counter (code 23): every column is a counter.
#include "supported/Counters.h"

namespace supported {

class TPulsar10 : public TPulseCounter {
  ORVENT_OBJECT(TPulsar10, "uCore.Supported.Pulsar10")
public:
  using TPulseCounter::TPulseCounter;
};

} // namespace supported

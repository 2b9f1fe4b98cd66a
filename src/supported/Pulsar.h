#pragma once
// Пульсар 10 pulse counter (code 23): every column is a counter.
#include "supported/Counters.h"

namespace supported {

class TPulsar : public TPulseCounter {
  ORVENT_OBJECT(TPulsar, "uCore.Supported.Pulsar")
public:
  using TPulseCounter::TPulseCounter;
};

} // namespace supported

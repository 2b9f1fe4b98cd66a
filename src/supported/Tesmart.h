#pragma once
// The ТЭМ-104 of the newer series (code 25): decoded as the other ТЭМ meters;
// a class of its own so that the registry and the print layouts can tell it
// apart.
#include "supported/Tem.h"

namespace supported {

class TTesmart : public TTem {
  ORVENT_OBJECT(TTesmart, "uCore.Supported.Tesmart")
public:
  using TTem::TTem;
};

} // namespace supported

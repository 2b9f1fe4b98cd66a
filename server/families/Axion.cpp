// Аксион СР-01.16 pulse counter: water, electricity and gas meters on its
// inputs; one counter column per input in use.
#include "CounterFamilies.h"

namespace {
class TAxionFamily : public counters::TPulseFamily {
public:
  TAxionFamily() : TPulseFamily(QStringLiteral("Аксион"), {12, QStringLiteral("Аксион СР-01.16"), mgrPulse, 4}, 6) {}
};
} // namespace

ORVENT_SERVER_FAMILY(TAxionFamily)

// Пульсар 10 pulse counter: water, electricity and gas meters on up to ten
// inputs; one counter column per input in use.
#include "CounterFamilies.h"

namespace {
class TPulsarFamily : public counters::TPulseFamily {
public:
  TPulsarFamily() : TPulseFamily(QStringLiteral("Пульсар 10"), {23, QStringLiteral("Пульсар 10"), mgrPulse, 6}, 8) {}
};
} // namespace

ORVENT_SERVER_FAMILY(TPulsarFamily)

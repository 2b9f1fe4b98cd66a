// Маяк ИМ2300: one or two heat inputs.
#include "HeatInputs.h"

namespace {
class TIm2300Family : public heatinputs::THeatInputFamily {
public:
  TIm2300Family()
      : THeatInputFamily(QStringLiteral("ИМ2300"), {{4, QStringLiteral("ИМ2300"), mgrHeat, 3}}, 2,
                         {QStringLiteral("Отопление"), QStringLiteral("ГВС")}, false) {}
};
} // namespace

ORVENT_SERVER_FAMILY(TIm2300Family)

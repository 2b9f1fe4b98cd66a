// The ТЭМ-104 of the newer series (code 25) prints as the other ТЭМ meters.
#include "print/PrintTem.h"

ORVENT_PRINT_LAYOUT(TTemPrint, 25)

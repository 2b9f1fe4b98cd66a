/*
 * Ties code 12 to TAxion, which inherits its behaviour from TPulseCounter.
 */
#include "supported/Axion.h"

namespace supported {

ORVENT_DECODER(TAxion, "Система", 12)

} // namespace supported

/*
 * Registers the pulse counter decoder for device code 23.
 */
#include "supported/Pulsar.h"

namespace supported {

ORVENT_DECODER(TPulsar, "Система", 23)

} // namespace supported

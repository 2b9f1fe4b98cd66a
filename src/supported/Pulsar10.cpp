/*
 * Registers the TPulsar10 decoder for device code 23.
 */
#include "supported/Pulsar10.h"

namespace supported {

ORVENT_DECODER(TPulsar10, "Система", 23)

} // namespace supported

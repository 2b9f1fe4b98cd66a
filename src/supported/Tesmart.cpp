/*
 * Registers the decoding inherited from TTem for type code 25.
 */
#include "supported/Tesmart.h"

namespace supported {

ORVENT_DECODER(TTesmart, "Система", 25)

} // namespace supported

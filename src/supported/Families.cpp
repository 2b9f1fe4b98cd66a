// The meter families the workstation decodes. Each family source defines its
// Register…Decoders(); listing them here keeps the static libraries from
// dropping a family whose source nothing else refers to.
#include "supported/Supported.h"
#include "supported/Vzljot.h"

namespace supported {

void RegisterAllFamilies() {
  RegisterVzljotDecoders();
}

} // namespace supported

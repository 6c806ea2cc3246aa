/*
 * Answers with a constant false and touches no certificate store.
 */
#include "platform/trust_store.h"

namespace tarvenix::platform {

bool trust_system_certificate_store() {
    return false;
}

}  // namespace tarvenix::platform

#pragma once

#include <string>

#include "engine/quarantine_store.h"
#include "platform/data_protection.h"

namespace tarvenix::security {

// The SHA-256 digest of the file as it was before it was quarantined: the stored copy read back and, for
// a protected entry, unprotected in memory. Read and protection failures are raised with their messages.
std::string quarantined_original_digest(
    const QuarantineEntry& entry, platform::DataProtection& protection = platform::default_data_protection());

}  // namespace tarvenix::security

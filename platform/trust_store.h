#pragma once

namespace tarvenix::platform {

// Whether TLS connections should trust the operating system's certificate store instead of a bundle
// file: true on Windows, where the system store is what the machine trusts (and no bundle file is
// installed); false elsewhere, where the TLS library's default bundle is the system's trust.
bool trust_system_certificate_store();

}  // namespace tarvenix::platform

#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "systools/cookie_keep_list.h"

namespace tarvenix::systools {

// A browser's cookie database: Chromium's "Cookies" (table cookies, column host_key) or Firefox's
// "cookies.sqlite" (table moz_cookies, column host).
enum class CookieStoreKind { chromium, firefox };

struct CookieStoreOutcome {
    bool ok = false;
    std::uint64_t removed = 0;  // rows of sites not on the keep-list
    std::uint64_t kept = 0;
    bool busy = false;  // the browser holds the database
    std::string error;  // SQLite's description when not ok
};

// Counts the rows that would go and stay, reading only.
CookieStoreOutcome count_cookies_outside(const std::filesystem::path& database, CookieStoreKind kind,
                                         const CookieKeepList& keep_sites);
// Deletes every row whose host is not on the keep-list, in one transaction that never waits for the
// browser: a database in use is left whole and reported busy.
CookieStoreOutcome remove_cookies_outside(const std::filesystem::path& database, CookieStoreKind kind,
                                          const CookieKeepList& keep_sites);

}  // namespace tarvenix::systools

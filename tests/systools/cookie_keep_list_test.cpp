#include <gtest/gtest.h>

#include <sqlite3.h>

#include <set>

#include "support/temp_dir.h"
#include "systools/cleanup_report.h"
#include "systools/cookie_keep_list.h"
#include "systools/cookie_store.h"
#include "systools/privacy_cleanup.h"

namespace tarvenix::systools {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::write_bytes;

TEST(CookieKeepList, LinesBecomeSites) {
    EXPECT_EQ(parse_cookie_keep_list("  Example.COM \n\n# a comment\nhttps://mail.example.org:443/inbox?x\n"
                                     ".bank.test.\nexample.com\r\nuser@intranet.local\n"),
              (std::vector<std::string>{"example.com", "mail.example.org", "bank.test", "intranet.local"}));
    EXPECT_TRUE(parse_cookie_keep_list("\n  \n#only\n").empty());
}

TEST(CookieKeepList, HostsBelongToASiteOrItsSubdomains) {
    const std::vector<std::string> sites = {"example.com", "bank.test"};
    const std::pair<const char*, bool> cases[] = {
        {"example.com", true},
        {".example.com", true},
        {"www.example.com", true},
        {".A.B.EXAMPLE.COM", true},
        {"badexample.com", false},
        {"example.com.evil", false},
        {"com", false},
        {"", false},
        {"bank.test", true},
    };
    for (const auto& [host, kept] : cases) {
        EXPECT_EQ(cookie_host_kept(host, sites), kept) << host;
    }
}

TEST(CookieKeepList, AnEntryKeepsItsParentDomainsShortOfThePublicSuffix) {
    struct Case {
        const char* entry;
        const char* host;
        bool kept;
    };
    const Case cases[] = {
        // The site, its subdomains, and the parent domains where it keeps its login.
        {"www.keep.org", "www.keep.org", true},
        {"www.keep.org", ".www.keep.org", true},
        {"www.keep.org", ".keep.org", true},
        {"www.keep.org", "keep.org", true},
        {"www.keep.org", "a.www.keep.org", true},
        {"www.keep.org", "KEEP.ORG.", true},
        // Never the public suffix, a sibling, or a look-alike.
        {"www.keep.org", ".org", false},
        {"www.keep.org", "org", false},
        {"www.keep.org", "other.org", false},
        {"www.keep.org", "notkeep.org", false},
        {"www.keep.org", "evilkeep.org", false},
        {"www.keep.org", "keep.org.evil.com", false},
        {"www.keep.org", "mail.keep.org", false},
        {"www.keep.org", "", false},
        // Suffixes of more than one label, and private ones (github.io).
        {"foo.co.uk", ".foo.co.uk", true},
        {"foo.co.uk", "www.foo.co.uk", true},
        {"foo.co.uk", ".co.uk", false},
        {"foo.co.uk", ".uk", false},
        {"a.foo.co.uk", ".foo.co.uk", true},
        {"a.foo.co.uk", ".co.uk", false},
        {"foo.github.io", ".foo.github.io", true},
        {"foo.github.io", ".github.io", false},
        {"www.foo.github.io", ".foo.github.io", true},
        // Wildcard and exception rules: every name below "ck" is a suffix, except "www.ck".
        {"shop.bar.ck", ".bar.ck", false},
        {"shop.bar.ck", "shop.bar.ck", true},
        {"a.www.ck", ".www.ck", true},
        {"a.www.ck", ".ck", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cookie_host_kept(c.host, {c.entry}), c.kept) << c.entry << " / " << c.host;
    }
    EXPECT_EQ(cookie_site_domain("www.keep.org"), "keep.org");
    EXPECT_EQ(cookie_site_domain("www.foo.co.uk"), "foo.co.uk");
    EXPECT_EQ(cookie_site_domain("co.uk"), "");
}

TEST(CookieKeepList, UrlFormsOfAnEntryNormalise) {
    const std::pair<const char*, const char*> cases[] = {
        {"https://www.KEEP.org/path", "www.keep.org"},
        {"http://www.keep.org:8443/login?next=/", "www.keep.org"},
        {"www.keep.org.", "www.keep.org"},
        {"https://www.keep.org.:443/", "www.keep.org"},
        {"  .www.keep.org  ", "www.keep.org"},
        {"https://user:secret@www.keep.org/", "www.keep.org"},
        {"http://[::1]:8080/", "[::1]"},
    };
    for (const auto& [line, site] : cases) {
        EXPECT_EQ(parse_cookie_keep_list(line), std::vector<std::string>{site}) << line;
    }
    // Each form of one site is listed once and keeps that site's login cookies.
    const std::vector<std::string> sites =
        parse_cookie_keep_list("https://www.KEEP.org/path\nwww.keep.org:443\nwww.keep.org.\n");
    EXPECT_EQ(sites, std::vector<std::string>{"www.keep.org"});
    EXPECT_TRUE(cookie_host_kept(".keep.org", sites));
}

TEST(CookieKeepList, SavedAtomicallyAndReadBack) {
    TempDir dir;
    const fs::path file = dir / COOKIE_KEEP_LIST_FILE;
    EXPECT_TRUE(load_cookie_keep_list(file).empty());
    save_cookie_keep_list(file, {"example.com", "bank.test"});
    EXPECT_EQ(test::read_bytes(file), "example.com\nbank.test\n");
    EXPECT_EQ(load_cookie_keep_list(file), (std::vector<std::string>{"example.com", "bank.test"}));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(CookieKeepList, ALongListIsReadWholeOrRefusedNeverCut) {
    TempDir dir;
    const fs::path file = dir / COOKIE_KEEP_LIST_FILE;
    // About 2.9 MB: read whole, the last site as whole as the first, each a set look-up when matched.
    std::vector<std::string> sites;
    for (int i = 0; i < 150000; ++i) {
        sites.push_back("site" + std::to_string(i) + ".example-keep.org");
    }
    save_cookie_keep_list(file, sites);
    ASSERT_GT(fs::file_size(file), 2u << 20);
    const std::vector<std::string> loaded = load_cookie_keep_list(file);
    EXPECT_EQ(loaded, sites);
    const CookieKeepList list(loaded);
    EXPECT_TRUE(list.keeps(".site149999.example-keep.org"));
    EXPECT_TRUE(list.keeps("www.site0.example-keep.org"));
    EXPECT_FALSE(list.keeps("site150000.example-keep.org"));
    EXPECT_TRUE(list.keeps(".example-keep.org")) << "the sites' registrable domain";
    EXPECT_FALSE(list.keeps(".org")) << "the public suffix";
    EXPECT_FALSE(list.keeps("other-keep.org"));

    // Larger than the limit: refused whole, with the reason, rather than a list cut short.
    std::string huge;
    while (huge.size() <= MAX_COOKIE_KEEP_LIST_BYTES) {
        huge += "another-site-with-a-long-name.example\n";
    }
    write_bytes(file, huge);
    try {
        load_cookie_keep_list(file);
        ADD_FAILURE() << "a list larger than the limit was read";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find("is larger than 16 MiB"), std::string::npos) << error.what();
    }
}

// A browser's cookie database with one row per host.
void make_cookie_database(const fs::path& path, const char* table, const char* column,
                          const std::vector<std::string>& hosts) {
    fs::create_directories(path.parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.string().c_str(), &db), SQLITE_OK);
    const std::string create = std::string("CREATE TABLE ") + table + " (" + column + " TEXT, name TEXT)";
    ASSERT_EQ(sqlite3_exec(db, create.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    for (const std::string& host : hosts) {
        sqlite3_stmt* insert = nullptr;
        const std::string sql = std::string("INSERT INTO ") + table + " VALUES (?, 'session')";
        sqlite3_prepare_v2(db, sql.c_str(), -1, &insert, nullptr);
        sqlite3_bind_text(insert, 1, host.c_str(), -1, SQLITE_TRANSIENT);
        ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
        sqlite3_finalize(insert);
    }
    sqlite3_close(db);
}

std::set<std::string> hosts_in(const fs::path& path, const char* table, const char* column) {
    std::set<std::string> hosts;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.string().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    const std::string sql = std::string("SELECT ") + column + " FROM " + table;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &select, nullptr);
    while (sqlite3_step(select) == SQLITE_ROW) {
        hosts.insert(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return hosts;
}

class KeptCookies : public ::testing::Test {
protected:
    KeptCookies() {
        home = dir / "home";
        chrome = home / ".config" / "google-chrome" / "Default";
        firefox = home / ".mozilla" / "firefox" / "abc.default";
        // Hosts as the browsers write them; one is written to look like SQL.
        make_cookie_database(chrome / "Cookies", "cookies", "host_key",
                             {".example.com", "www.example.com", ".tracker.test", "x') OR 1=1 --"});
        write_bytes(chrome / "Cookies-journal", "");
        make_cookie_database(firefox / "cookies.sqlite", "moz_cookies", "host", {".bank.test", ".ads.test"});
        write_bytes(firefox / "cookies.sqlite-wal", "");
        environment.home = home;
        environment.windows_profile = false;
        environment.variable = [](const std::string&) { return std::nullopt; };
        environment.browser_running = [this](const fs::path& lock) { return running.count(lock) > 0; };
        environment.cookie_keep_sites = std::vector<std::string>{"example.com", "bank.test"};
    }

    TempDir dir;
    fs::path home, chrome, firefox;
    std::set<fs::path> running;
    CleanupEnvironment environment;
};

TEST_F(KeptCookies, OtherSitesRowsGoAndTheDatabasesStay) {
    const BrowserCleanupResult result = clean_browser_cookie_files(environment, true, false);
    EXPECT_EQ(hosts_in(chrome / "Cookies", "cookies", "host_key"),
              (std::set<std::string>{".example.com", "www.example.com"}));
    EXPECT_EQ(hosts_in(firefox / "cookies.sqlite", "moz_cookies", "host"),
              (std::set<std::string>{".bank.test"}));
    // The journals are the databases' own (SQLite itself may tidy a rollback journal away).
    EXPECT_TRUE(fs::exists(firefox / "cookies.sqlite-wal"));
    EXPECT_EQ(result.files_removed, 0u);
    EXPECT_EQ(result.browsers_touched, (std::vector<std::string>{"Google Chrome", "Mozilla Firefox"}));
    EXPECT_TRUE(result.locked_items.empty());
    // The rows are counted over both databases.
    EXPECT_TRUE(result.cookies_filtered);
    EXPECT_EQ(result.cookies_removed, 3u);
    EXPECT_EQ(result.cookies_kept, 3u);
}

TEST_F(KeptCookies, AHostEntryKeepsTheLoginCookiesOfItsParentDomain) {
    // The site's session lives on ".example.com" while the entry names the host the operator visits.
    environment.cookie_keep_sites = parse_cookie_keep_list("https://www.Example.com/account\n");
    const BrowserCleanupResult result = clean_browser_cookie_files(environment, true, false);
    EXPECT_EQ(hosts_in(chrome / "Cookies", "cookies", "host_key"),
              (std::set<std::string>{".example.com", "www.example.com"}));
    EXPECT_EQ(hosts_in(firefox / "cookies.sqlite", "moz_cookies", "host"), std::set<std::string>{});
    EXPECT_EQ(result.cookies_removed, 4u);
    EXPECT_EQ(result.cookies_kept, 2u);
}

TEST_F(KeptCookies, PreviewCountsTheRowsThatGo) {
    const BrowserCleanupPlan plan = plan_browser_cleanup(environment, true, false);
    EXPECT_EQ(browser_preview_lines(plan, true, false, environment.cookie_keep_sites),
              (std::vector<std::string>{"Google Chrome: " + (chrome / "Cookies").string() +
                                            " - 2 cookie(s) of other sites, 2 of kept sites stay",
                                        "Mozilla Firefox: " + (firefox / "cookies.sqlite").string() +
                                            " - 1 cookie(s) of other sites, 1 of kept sites stay"}));
    // Nothing was changed by looking.
    EXPECT_EQ(hosts_in(chrome / "Cookies", "cookies", "host_key").size(), 4u);
}

TEST_F(KeptCookies, RunningOrBusyBrowserKeepsItsDatabaseWhole) {
    running.insert(home / ".config/google-chrome/SingletonLock");
    // Firefox holds a write transaction on its database.
    sqlite3* holder = nullptr;
    ASSERT_EQ(sqlite3_open((firefox / "cookies.sqlite").string().c_str(), &holder), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);

    const BrowserCleanupResult result = clean_browser_cookie_files(environment, true, false);
    sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(holder);

    EXPECT_EQ(hosts_in(chrome / "Cookies", "cookies", "host_key").size(), 4u);
    EXPECT_EQ(hosts_in(firefox / "cookies.sqlite", "moz_cookies", "host").size(), 2u);
    EXPECT_TRUE(fs::exists(chrome / "Cookies-journal"));
    EXPECT_EQ(result.browsers_locked, (std::vector<std::string>{"Google Chrome", "Mozilla Firefox"}));
    EXPECT_TRUE(result.browsers_touched.empty());
    ASSERT_EQ(result.locked_items.size(), 2u);
    EXPECT_NE(result.locked_items[1].find("cookies.sqlite: in use by the browser"), std::string::npos)
        << result.locked_items[1];
}

TEST_F(KeptCookies, EmptyListDeletesTheDatabasesWhole) {
    environment.cookie_keep_sites = {};
    const BrowserCleanupResult result = clean_browser_cookie_files(environment, true, false);
    EXPECT_FALSE(fs::exists(chrome / "Cookies"));
    EXPECT_FALSE(fs::exists(firefox / "cookies.sqlite-wal"));
    EXPECT_EQ(result.files_removed, 4u);
    EXPECT_FALSE(result.cookies_filtered);
}

}  // namespace
}  // namespace tarvenix::systools

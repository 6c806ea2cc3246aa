// Plays "journalctl --output=json" for the tests: one JSON object a line, newest first, as the real tool
// writes them (numbers as strings, a field that is not valid UTF-8 as an array of its bytes, a field
// without a value as null). Its arguments go, one line, to FAKEBIN_LOG. FAKEBIN_JOURNALCTL_SCRIPT picks
// the recording:
//   entries  (default) one entry of every PRIORITY 0 to 7, a byte-array and a null MESSAGE
//   hidden   the entries, and on standard error the hint a user outside the journal's groups gets
//   denied   nothing, and on standard error the failure of a user who may read no journal file
//   none     nothing, and on standard error what a machine without any journal gives (exit code 0)
//   empty    nothing at all
// FAKEBIN_JOURNALCTL_EXIT: the exit code (default 0).
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// 2026-12-15 10:00:00 UTC in microseconds, then one second older per line.
constexpr const char* ENTRIES[] = {
    R"({"__REALTIME_TIMESTAMP":"1797328800000000","PRIORITY":"0","SYSLOG_IDENTIFIER":"kernel","MESSAGE":"Kernel panic averted"})",
    R"({"__REALTIME_TIMESTAMP":"1797328799000000","PRIORITY":"1","SYSLOG_IDENTIFIER":"kernel","MESSAGE":"Alert level"})",
    R"({"__REALTIME_TIMESTAMP":"1797328798000000","PRIORITY":"2","_COMM":"smartd","MESSAGE":"Critical level"})",
    R"({"__REALTIME_TIMESTAMP":"1797328797000000","PRIORITY":"3","SYSLOG_IDENTIFIER":"systemd","MESSAGE":"Failed to start Foo.service"})",
    R"({"__REALTIME_TIMESTAMP":"1797328796000000","PRIORITY":"4","SYSLOG_IDENTIFIER":"NetworkManager","MESSAGE":"Warning level"})",
    R"({"__REALTIME_TIMESTAMP":"1797328795000000","PRIORITY":"5","SYSLOG_IDENTIFIER":"sshd","MESSAGE":"Notice level"})",
    R"({"__REALTIME_TIMESTAMP":"1797328794000000","PRIORITY":"6","SYSLOG_IDENTIFIER":"cron","MESSAGE":[72,105,255,10,33]})",
    R"({"__REALTIME_TIMESTAMP":"1797328793000000","PRIORITY":"7","SYSLOG_IDENTIFIER":"udisksd","MESSAGE":null})",
};

}  // namespace

int main(int argc, char** argv) {
    const std::string log = env("FAKEBIN_LOG");
    if (!log.empty()) {
        if (FILE* file = std::fopen(log.c_str(), "ab")) {
            std::string line = "journalctl";
            for (int i = 1; i < argc; ++i) {
                line += ' ';
                line += argv[i];
            }
            std::fputs((line + "\n").c_str(), file);
            std::fclose(file);
        }
    }
    const std::string script = env("FAKEBIN_JOURNALCTL_SCRIPT");
    if (script.empty() || script == "entries" || script == "hidden") {
        for (const char* entry : ENTRIES) {
            std::fputs(entry, stdout);
            std::fputc('\n', stdout);
        }
    }
    if (script == "hidden") {
        std::fputs(
            "Hint: You are currently not seeing messages from other users and the system.\n"
            "      Users in groups 'adm', 'systemd-journal' can see all messages.\n"
            "      Pass -q to turn off this notice.\n",
            stderr);
    }
    if (script == "denied") {
        std::fputs("No journal files were opened due to insufficient permissions.\n", stderr);
    }
    if (script == "none") {
        std::fputs("No journal files were found.\n", stderr);
    }
    std::fflush(stdout);
    std::fflush(stderr);
    return std::atoi(env("FAKEBIN_JOURNALCTL_EXIT").c_str());
}

// Where the rows come from: the system's connection list, or the "netstat -n" command (the fake of
// tests/fakebin prints a Spanish Windows' output, header in code page 850).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "network/connection_source.h"
#include "support/fake_tools.h"
#include "support/temp_dir.h"

namespace tarvenix::network {
namespace {

// Plays the system list with whatever a test stores in answer. Left untouched, the optional is
// empty, and that is the case in which parse_netstat_connections goes on to run netstat.
class FixedConnectionList : public platform::ConnectionList {
public:
    std::optional<std::vector<platform::SocketConnection>> answer;
    std::optional<std::vector<platform::SocketConnection>> tcp_connections() const override { return answer; }
};

class ConnectionSourceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(std::filesystem::exists(test::fake_tool_file("netstat")))
            << "build the fakebin_tools target first";
        environment.prepend_path(test::fakebin_dir());
        environment.set("FAKEBIN_LOG", (dir / "fake.log").string());
        // The byte-to-text step depends on this name: in code page 850 the ó of the Spanish header
        // is the single byte A2, which is not valid UTF-8 by itself.
        system.encoding = "cp850";
    }

    test::TempDir dir;
    test::ScopedEnvironment environment;
    test::FakeSystem system;
};

TEST_F(ConnectionSourceTest, TheSystemListIsUsedWhenItAnswers) {
    FixedConnectionList list;
    list.answer =
        std::vector<platform::SocketConnection>{{"TCP", "10.0.0.5:1", "[2001:db8::1]:443", "SYN_RECEIVED"}};
    EXPECT_EQ(parse_netstat_connections(list, system),
              (std::vector<ConnectionRow>{{"TCP", "10.0.0.5:1", "[2001:db8::1]:443", "SYN_RECEIVED"}}));
    EXPECT_TRUE(test::read_lines(dir / "fake.log").empty());  // netstat never started
}

TEST_F(ConnectionSourceTest, WithoutASystemListTheNetstatRowsAreParsed) {
    FixedConnectionList list;
    // Rows keep the printed order, and zone ids such as %12 stay in the address. The UDP row has
    // LISTENING as its state although netstat prints none for UDP.
    const std::vector<ConnectionRow> expected = {
        {"TCP", "10.0.0.5:49712", "52.97.1.2:443", "ESTABLISHED"},
        {"TCP", "10.0.0.5:49713", "52.97.1.2:443", "TIME_WAIT"},
        {"TCP", "[fe80::5%12]:49714", "[fe80::1%12]:443", "SYN_SENT"},
        {"TCP", "127.0.0.1:49700", "127.0.0.1:49701", "ESTABLISHED"},
        {"UDP", "0.0.0.0:5353", "*:*", "LISTENING"},
        {"TCP", "10.0.0.5:49721", "9.9.9.9:443", "CLOSE_WAIT"},
    };
    EXPECT_EQ(parse_netstat_connections(list, system), expected);
    EXPECT_EQ(test::read_lines(dir / "fake.log").front(), "run netstat [-n]");
}

TEST_F(ConnectionSourceTest, NetstatTextIsDecodedFromTheConsoleCodePage) {
    const std::string text = read_netstat_text(system);
    EXPECT_NE(text.find("Direcci\xC3\xB3n local"), std::string::npos) << text;
    // These three bytes are U+FFFD, the mark a decoder leaves for a byte it could not map.
    EXPECT_EQ(text.find("\xEF\xBF\xBD"), std::string::npos);
}

TEST_F(ConnectionSourceTest, AMissingOrSlowNetstatGivesNoRows) {
    FixedConnectionList list;
    // Twenty seconds of sleep against a limit of one, so the empty text has to come from the
    // limit.
    environment.set("FAKEBIN_NETSTAT_SLEEP_MS", "20000");
    EXPECT_EQ(read_netstat_text(system, std::chrono::seconds(1)), "");
    // Nothing here creates that directory, so netstat cannot be found. The list has no answer
    // either, and the result is an empty vector, not an exception.
    environment.set("PATH", (dir / "empty").string());
    EXPECT_TRUE(parse_netstat_connections(list, system).empty());
}

}  // namespace
}  // namespace tarvenix::network

/*
 * Checks who hears a publication: followers are called in the order they subscribed, and when a
 * callback changes the subscriptions, an ending counts at once while an addition counts from the
 * next publication.
 */
#include "engine/news.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvenix::test {
namespace {

TEST(News, FollowersHearInTheOrderTheySubscribedUntilTheirSubscriptionEnds) {
    News<int, const std::string&> news;
    std::vector<std::string> heard;
    auto first = news.subscribe(
        [&](int n, const std::string& text) { heard.push_back("1:" + std::to_string(n) + text); });
    std::optional<News<int, const std::string&>::Subscription> second = news.subscribe(
        [&](int n, const std::string& text) { heard.push_back("2:" + std::to_string(n) + text); });
    news.publish(7, "a");
    // Destroying a subscription ends it as end() does, so 8 reaches only the first follower.
    second.reset();
    news.publish(8, "b");
    // A moved subscription still follows; the one moved from ends nothing.
    auto moved = std::move(first);
    first.end();
    news.publish(9, "c");
    moved.end();
    news.publish(10, "d");
    EXPECT_EQ(heard, (std::vector<std::string>{"1:7a", "2:7a", "1:8b", "1:9c"}));
}

TEST(News, AFollowerMayEndOrAddSubscriptionsWhileTheNewsIsPublished) {
    News<> news;
    std::vector<std::string> heard;
    News<>::Subscription later;
    News<>::Subscription added;
    bool adding = true;
    News<>::Subscription ender = news.subscribe([&] {
        heard.push_back("ender");
        later.end();  // not called in this publication any more
        // The flag keeps the second publication from subscribing yet another follower.
        if (adding) {
            adding = false;
            added = news.subscribe([&] { heard.push_back("added"); });  // hears the next one
        }
    });
    later = news.subscribe([&] { heard.push_back("later"); });
    news.publish();
    news.publish();
    // The first publication gives "ender" alone, since later is ended before its turn; the second
    // gives "ender", then "added".
    EXPECT_EQ(heard, (std::vector<std::string>{"ender", "ender", "added"}));
}

}  // namespace
}  // namespace tarvenix::test

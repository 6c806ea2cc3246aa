#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/news.h"

namespace tarvenix::test {

// Keeps every publication of one kind of news while it lives, in order (QSignalSpy's counterpart for
// `News`).
template <typename... Values>
class NewsRecorder {
public:
    using Heard = std::tuple<std::decay_t<Values>...>;

    explicit NewsRecorder(News<Values...>& news)
        : subscription_(news.subscribe([this](Values... values) { heard_.emplace_back(values...); })) {}

    std::size_t count() const { return heard_.size(); }
    const std::vector<Heard>& heard() const { return heard_; }

private:
    std::vector<Heard> heard_;
    typename News<Values...>::Subscription subscription_;
};

}  // namespace tarvenix::test

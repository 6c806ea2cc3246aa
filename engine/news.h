#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvenix {

// One kind of news with typed values: whoever is handed it may publish it, and whoever is handed it may
// follow it. A feature keeps its kinds of news together in a small struct of its own (for example
// `security::SecurityNews`); the application makes one of each and hands it to the views that send or
// follow it, so no view reaches another for it. Followers are called on the publisher's thread (the
// window's views: the GUI thread), in the order they subscribed; one that subscribes while the news is
// being published hears the next publication, one whose subscription ends meanwhile hears no more.
// Plain C++; not safe across threads.
template <typename... Values>
class News {
public:
    using Follower = std::function<void(Values...)>;

    // Follows the news until it is destroyed or moved from. The news must outlive it.
    class Subscription {
    public:
        Subscription() = default;
        Subscription(const Subscription&) = delete;
        Subscription& operator=(const Subscription&) = delete;
        Subscription(Subscription&& other) noexcept
            : news_(std::exchange(other.news_, nullptr)), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept {
            if (this != &other) {
                end();
                news_ = std::exchange(other.news_, nullptr);
                id_ = other.id_;
            }
            return *this;
        }
        ~Subscription() { end(); }

        // Stops following; nothing when it follows nothing.
        void end() {
            if (news_ != nullptr) {
                std::exchange(news_, nullptr)->unsubscribe(id_);
            }
        }

    private:
        friend class News;
        Subscription(News* news, std::size_t id) : news_(news), id_(id) {}

        News* news_ = nullptr;
        std::size_t id_ = 0;
    };

    News() = default;
    News(const News&) = delete;
    News& operator=(const News&) = delete;

    [[nodiscard]] Subscription subscribe(Follower follower) {
        const std::size_t id = ++last_id_;
        followers_.push_back({id, std::make_shared<Entry>(Entry{std::move(follower), true})});
        return Subscription(this, id);
    }

    // Calls every follower with the values.
    void publish(Values... values) const {
        const std::vector<Slot> now = followers_;
        for (const Slot& slot : now) {
            if (slot.entry->following) {
                slot.entry->follower(values...);
            }
        }
    }

private:
    struct Entry {
        Follower follower;
        bool following = true;
    };
    struct Slot {
        std::size_t id;
        std::shared_ptr<Entry> entry;
    };

    void unsubscribe(std::size_t id) {
        for (auto it = followers_.begin(); it != followers_.end(); ++it) {
            if (it->id == id) {
                it->entry->following = false;
                followers_.erase(it);
                return;
            }
        }
    }

    std::vector<Slot> followers_;
    std::size_t last_id_ = 0;
};

}  // namespace tarvenix

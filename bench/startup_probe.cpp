// Starts a program on the current X display and times it from the spawn to the MapNotify of its window
// with the given title, with the CPU time the process had used by then; optionally lets it idle and
// reports its memory. The X connection listens for every window mapped under the root before the
// program starts, so no map is missed.
//
//   startup_probe [--idle SECONDS] TITLE PROGRAM [ARGUMENTS...]
//
// Prints "WALL_MS <ms>" and "CPU_MS <ms>" (CPU time of all its threads until the map); with --idle also
// "RSS_10S_KB", "RSS_END_KB" and "HWM_KB" (the resident size 10 seconds after the map and at the end, and the
// peak resident size at the end). The program is then ended (SIGTERM, then SIGKILL). Exit status 1 when the
// window did not appear in 60 s.
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::string text_property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    if (!reply || reply->format != 8) {
        return {};
    }
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
}

// CPU time of the process so far, in milliseconds: the sum over its threads of the scheduler's
// nanosecond count (/proc/PID/stat counts in clock ticks, 10 ms here, too coarse for the reference).
// A thread that has already ended is not counted.
double cpu_ms(pid_t pid) {
    std::error_code error;
    unsigned long long total_ns = 0;
    for (const auto& task : std::filesystem::directory_iterator(
             std::filesystem::path("/proc") / std::to_string(pid) / "task", error)) {
        std::ifstream in(task.path() / "schedstat");
        unsigned long long on_cpu_ns = 0;
        if (in >> on_cpu_ns) {
            total_ns += on_cpu_ns;
        }
    }
    return static_cast<double>(total_ns) / 1e6;
}

long status_kb(pid_t pid, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) {
            return std::atol(line.c_str() + key.size() + 1);
        }
    }
    return -1;
}

void end_child(pid_t pid) {
    kill(pid, SIGTERM);
    for (int i = 0; i < 30; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

}  // namespace

int main(int argc, char* argv[]) {
    int arg = 1;
    int idle_seconds = 0;
    if (arg + 1 < argc && std::strcmp(argv[arg], "--idle") == 0) {
        idle_seconds = std::atoi(argv[arg + 1]);
        arg += 2;
    }
    if (argc - arg < 2) {
        std::fprintf(stderr, "usage: startup_probe [--idle SECONDS] TITLE PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    const std::string title = argv[arg];
    char** program = argv + arg + 1;

    int screen_number = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "startup_probe: cannot open the X display\n");
        return 2;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screen_number; ++i) {
        xcb_screen_next(&screens);
    }
    const xcb_window_t root = screens.data->root;
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, root, XCB_CW_EVENT_MASK, &mask);
    const xcb_atom_t net_wm_name = atom(connection, "_NET_WM_NAME");
    // A round trip: the server has the event mask before the program starts.
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));

    const Clock::time_point start = Clock::now();
    pid_t pid = 0;
    if (posix_spawnp(&pid, program[0], nullptr, nullptr, program, environ) != 0) {
        std::fprintf(stderr, "startup_probe: cannot start %s\n", program[0]);
        return 2;
    }

    bool mapped = false;
    double cpu_at_map = 0;
    Clock::time_point map_time;
    const Clock::time_point give_up = start + std::chrono::seconds(60);
    pollfd descriptor{xcb_get_file_descriptor(connection), POLLIN, 0};
    while (!mapped && Clock::now() < give_up) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (event == nullptr) {
            if (xcb_connection_has_error(connection) != 0) {
                break;
            }
            poll(&descriptor, 1, 100);
            continue;
        }
        if ((event->response_type & 0x7f) == XCB_MAP_NOTIFY) {
            const xcb_window_t window = reinterpret_cast<xcb_map_notify_event_t*>(event)->window;
            const Clock::time_point when = Clock::now();
            const double cpu = cpu_ms(pid);
            if (text_property(connection, window, net_wm_name) == title ||
                text_property(connection, window, XCB_ATOM_WM_NAME) == title) {
                mapped = true;
                map_time = when;
                cpu_at_map = cpu;
            }
        }
        std::free(event);
    }
    if (!mapped) {
        std::fprintf(stderr, "startup_probe: no window titled \"%s\" within 60 s\n", title.c_str());
        end_child(pid);
        return 1;
    }
    std::printf("WALL_MS %.1f\nCPU_MS %.1f\n",
                std::chrono::duration<double, std::milli>(map_time - start).count(), cpu_at_map);
    std::fflush(stdout);

    if (idle_seconds > 0) {
        std::this_thread::sleep_until(map_time + std::chrono::seconds(10));
        const long rss_10s = status_kb(pid, "VmRSS");
        std::this_thread::sleep_until(map_time + std::chrono::seconds(idle_seconds));
        std::printf("RSS_10S_KB %ld\nRSS_END_KB %ld\nHWM_KB %ld\n", rss_10s, status_kb(pid, "VmRSS"),
                    status_kb(pid, "VmHWM"));
    }
    end_child(pid);
    xcb_disconnect(connection);
    return 0;
}

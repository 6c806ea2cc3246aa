// The temporary files cleanup as the window runs it (the preview of every entry, then the deletion of
// exactly that plan) over 100,000 files of 0-4 KB in nested folders, against `find DIR -mindepth 1
// -delete` on an identical copy; each timed run gets fresh copies. Also the preview's peak memory.
//
// Run: build-bench/bench/bench_cleanup [files] [runs] [folder]
// Prints "RATIO cleanup <ours/find>" (goal at most 1.5) and "PEAK_KB cleanup-preview <kB>".
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/process.h"
#include "systools/privacy_cleanup.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Takes its own copy, so sorting leaves the caller's run order alone. The list must not be empty.
// An even count averages the two middle values: 1, 2, 4, 8 gives 3.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2.0;
}

// The same tree every time for one seed: folders 4 wide, up to 4 deep, 50 files a folder.
void make_tree(const fs::path& root, int files, unsigned seed) {
    // One generator with a fixed seed supplies the file sizes in creation order, so two calls with
    // the same count and seed write the same sizes to the same relative paths.
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> size(0, 4096);
    const std::string bytes(4096, 'x');
    fs::create_directories(root);
    int made = 0;
    int folder = 0;
    // The last folder takes the remainder: 120 files become folders of 50, 50 and 20.
    while (made < files) {
        fs::path where = root;
        // The folder number is read as four base-4 digits, lowest first, and each depth has its
        // own range of names. Number 5 gives d1/d5/d8/d12, then f6, because the counter has
        // already moved on. That last part stays unique when the digits repeat after 256 folders,
        // so no file overwrites another.
        int n = folder++;
        for (int depth = 0; depth < 4; ++depth) {
            where /= "d" + std::to_string(n % 4 + depth * 4);
            n /= 4;
        }
        where /= "f" + std::to_string(folder);
        fs::create_directories(where);
        for (int i = 0; i < 50 && made < files; ++i, ++made) {
            const std::string name = (where / ("file-" + std::to_string(i) + ".tmp")).string();
            const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
            // A drawn size of 0 makes write return 0, which passes as an empty file; only a
            // negative result stops the program.
            if (fd < 0 || ::write(fd, bytes.data(), static_cast<std::size_t>(size(random))) < 0) {
                std::perror(name.c_str());
                std::exit(1);
            }
            ::close(fd);
        }
    }
}

// Returns the number after the field's name, or -1 when the field is absent. The colon in the key
// keeps a longer name with the same beginning from matching, and atol skips the padding and stops
// before the unit.
long status_kb(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0) {
            return std::atol(line.c_str() + key.size());
        }
    }
    return -1;
}

}  // namespace

int main(int argc, char** argv) {
    // Text that is not a number reads as 0 and is raised to the minimum. At least one run also
    // guarantees that the medians have a value.
    const int files = argc > 1 ? std::max(100, std::atoi(argv[1])) : 100000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    // The process id gives each running benchmark its own subfolder, so the remove_all calls below
    // never touch the rest of the folder passed in.
    const fs::path work = fs::path(argc > 3 ? argv[3] : fs::temp_directory_path()) /
                          ("tarvenix-cleanup-bench-" + std::to_string(::getpid()));
    fs::create_directories(work);

    std::vector<double> ours, reference;
    long preview_peak_kb = 0;
    std::uint64_t removed = 0;
    bool all_removed = true;
    for (int run = 0; run < runs; ++run) {
        const fs::path temp = work / "temp";
        const fs::path copy = work / "copy";
        make_tree(temp, files, 7);
        make_tree(copy, files, 7);
        ::sync();

        tarvenix::systools::CleanupEnvironment environment;
        environment.home = work / "home";
        environment.temp_variables = {"TEMP"};
        const std::string temp_text = temp.string();
        // Answers for TEMP alone, so the real environment's other variables are not seen through
        // it. It holds temp_text by reference, which must therefore outlive the plan and the
        // deletion.
        environment.variable = [&](const std::string& name) -> std::optional<std::string> {
            return name == "TEMP" ? std::optional<std::string>(temp_text) : std::nullopt;
        };

        // The peak of resident memory restarts here (Linux 4.0 and later), so it measures the preview.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before_kb = status_kb("VmRSS");
        auto start = Clock::now();
        const tarvenix::systools::TempCleanupPlan plan = tarvenix::systools::plan_temp_cleanup(environment);
        // Peak minus the resident size just before the preview gives its growth; the largest over
        // the runs is kept. This must be read before the deletion, whose memory would otherwise
        // count too.
        preview_peak_kb = std::max(preview_peak_kb, status_kb("VmHWM") - before_kb);
        const tarvenix::systools::TempCleanupResult result =
            tarvenix::systools::run_temp_cleanup_plan(plan, false, environment);
        ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        removed = result.files_removed;
        // One bad run keeps this false to the end. The count catches missed files, and the empty
        // check also catches folders left behind.
        all_removed =
            all_removed && result.files_removed == static_cast<std::uint64_t>(files) && fs::is_empty(temp);

        start = Clock::now();
        // The reference time includes starting the find process and waiting for it to end.
        const auto found =
            tarvenix::platform::run_with_time_limit({"find", copy.string(), "-mindepth", "1", "-delete"},
                                                    std::chrono::seconds(600), std::nullopt, "utf-8");
        reference.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        if (found.outcome != tarvenix::platform::TimedRun::Outcome::finished || found.exit_code != 0) {
            std::fprintf(stderr, "find failed\n");
            return 1;
        }
        // Clearing happens outside both timed spans, and the next run builds its trees from
        // nothing.
        fs::remove_all(work);
        fs::create_directories(work);
    }
    fs::remove_all(work);

    const double ours_s = median(ours);
    const double find_s = median(reference);
    std::printf("   cleanup (preview + delete) %8.3f s   find -delete %8.3f s   files %d, removed %llu\n",
                ours_s, find_s, files, static_cast<unsigned long long>(removed));
    std::printf("   preview peak memory %ld kB\n", preview_peak_kb);
    std::printf("RATIO cleanup %.2f\n", ours_s / find_s);
    std::printf("PEAK_KB cleanup-preview %ld\n", preview_peak_kb);
    if (!all_removed) {
        std::fprintf(stderr, "bench_cleanup: the cleanup left files behind\n");
        return 1;
    }
    // Exit code 0 means the goal was met, 2 that the cleanup worked but was too slow: 3.0 s
    // against 2.0 s is exactly 1.5 and still passes. Code 1 is kept for failures.
    return ours_s / find_s <= 1.5 ? 0 : 2;
}

/*
 * Turns a list of findings into text, as a report file or a console listing, and runs the command
 * line's folder repair on top of both. Report text passes through ReportLines into an
 * AtomicFileWriter, and the final flush must come before commit. folder_repair gives
 * run_folder_task a voice whose listing callback is print_issues, then hands the outcome to
 * print_repairs_applied. Both listings put paths, kinds and messages through line_text, so one
 * finding can't break the layout of the next.
 */
#include "engine/report.h"

#include <iostream>
#include <string>
#include <string_view>

#include "engine/display_text.h"
#include "engine/folder_scan.h"
#include "platform/file_io.h"
#include "platform/line_ending.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

namespace {

// The report's text on its way to the file: lines gather into pieces of about REPORT_PIECE_BYTES, each
// written as soon as it is full, so memory does not grow with the number of findings.
constexpr std::size_t REPORT_PIECE_BYTES = 64u << 10;

// Keeps only a reference, so the writer must outlive it. Nothing is flushed on destruction: text
// below the piece size stays here until flush() is called.
class ReportLines {
public:
    explicit ReportLines(platform::AtomicFileWriter& writer) : writer_(writer) {
        // The extra 256 bytes leave room for the line that crosses the limit; a longer one simply
        // makes the string grow.
        piece_.reserve(REPORT_PIECE_BYTES + 256);
    }

    void line(std::string_view first, std::string_view second = {}) {
        piece_.append(first).append(second).append(platform::native_line_ending());
        if (piece_.size() >= REPORT_PIECE_BYTES) {
            flush();
        }
    }

    void flush() {
        writer_.write(piece_);
        piece_.clear();
    }

private:
    platform::AtomicFileWriter& writer_;
    std::string piece_;
};

}  // namespace

void write_report(const std::vector<FileIssue>& issues, const fs::path& output_path) {
    // A bare file name has no parent part, so there is no folder to create.
    if (output_path.has_parent_path()) {
        fs::create_directories(output_path.parent_path());
    }
    platform::ensure_replaceable_regular_file(output_path);
    platform::AtomicFileWriter writer(output_path);
    ReportLines out(writer);
    out.line("Corrupted File Scan Report");
    out.line(std::string(40, '='));
    out.line("");
    if (issues.empty()) {
        out.line("No issues were found.");
    }
    const std::string rule(40, '-');
    for (const auto& issue : issues) {
        // Names can hold line breaks; each record stays five lines whatever its file and entry names.
        out.line("File: ", line_text(platform::path_for_display(issue.path)));
        out.line("Type: ", line_text(to_text(issue.kind)));
        out.line("Message: ", line_text(issue.message));
        out.line("Auto-repairable: ", issue.repairable ? "yes" : "no");
        out.line(rule);
    }
    // The tail is usually shorter than a full piece, so line() has not written it; committing
    // without this would cut the report short.
    out.flush();
    writer.commit();
}

void print_issues(const std::vector<FileIssue>& issues) {
    if (issues.empty()) {
        std::cout << "[+] No issues found in the scanned folder.\n";
        return;
    }
    std::cout << "[!] Issues found: " << issues.size() << '\n';
    for (const auto& issue : issues) {
        std::cout << " - " << line_text(platform::path_for_display(issue.path)) << '\n'
                  << "   type: " << line_text(to_text(issue.kind)) << '\n'
                  << "   message: " << line_text(issue.message) << '\n'
                  << "   auto-repairable: " << (issue.repairable ? "yes" : "no") << '\n';
    }
    std::cout << std::flush;
}

FolderTaskVoice console_folder_voice() {
    FolderTaskVoice voice;
    voice.report_before_repairs = true;
    voice.list_findings = [](const std::vector<FileIssue>& issues) { print_issues(issues); };
    return voice;
}

int folder_repair(const fs::path& root, const fs::path& report_path, const fs::path& backup_dir,
                  const ScanOptions& options, const std::atomic<bool>* stop) {
    TaskContext task;
    // The pointer may be null, the default, and the flag is read while the task runs, so it must
    // outlive this call.
    task.cancel_flag = stop;
    // A cancelled or failed scan leaves by exception, so the closing line appears only after a
    // finished task.
    print_repairs_applied(
        run_folder_task(task, FolderTaskJob{FolderTaskKind::Repair, root, report_path, backup_dir, options},
                        console_folder_voice()));
    return 0;
}

void print_repairs_applied(const FolderTaskOutcome& outcome) {
    if (outcome.repaired > 0) {
        std::cout << "[+] Some repairs were applied. Run another scan to confirm.\n" << std::flush;
    }
}

}  // namespace tarvenix

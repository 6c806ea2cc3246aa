#include "engine/report.h"

#include <iostream>
#include <string>

#include "engine/display_text.h"
#include "engine/folder_scan.h"
#include "engine/zip_repair.h"
#include "platform/file_io.h"
#include "platform/line_ending.h"
#include "platform/utf8_path.h"

namespace tarvenix {

namespace fs = std::filesystem;

void write_report(const std::vector<FileIssue>& issues, const fs::path& output_path) {
    if (output_path.has_parent_path()) {
        fs::create_directories(output_path.parent_path());
    }
    std::string text;
    auto line = [&](const std::string& content) {
        text += content;
        text += platform::native_line_ending();
    };
    line("Corrupted File Scan Report");
    line(std::string(40, '='));
    line("");
    if (issues.empty()) {
        line("No issues were found.");
    }
    for (const auto& issue : issues) {
        // Names can hold line breaks; each record stays five lines whatever its file and entry names.
        line("File: " + line_text(platform::path_for_display(issue.path)));
        line("Type: " + line_text(issue.kind));
        line("Message: " + line_text(issue.message));
        line(std::string("Auto-repairable: ") + (issue.repairable ? "yes" : "no"));
        line(std::string(40, '-'));
    }
    platform::write_file_atomically(output_path, text);
}

void print_issues(const std::vector<FileIssue>& issues) {
    if (issues.empty()) {
        std::cout << "[+] No issues found in the scanned folder.\n";
        return;
    }
    std::cout << "[!] Issues found: " << issues.size() << '\n';
    for (const auto& issue : issues) {
        std::cout << " - " << line_text(platform::path_for_display(issue.path)) << '\n'
                  << "   type: " << line_text(issue.kind) << '\n'
                  << "   message: " << line_text(issue.message) << '\n'
                  << "   auto-repairable: " << (issue.repairable ? "yes" : "no") << '\n';
    }
    std::cout << std::flush;
}

int folder_repair(const fs::path& root, const fs::path& report_path, const fs::path& backup_dir,
                  const ScanOptions& options) {
    platform::ensure_replaceable_regular_file(report_path);  // refused before any scan work
    const auto issues = scan_folder(root, {}, {}, {}, options);
    print_issues(issues);
    write_report(issues, report_path);
    emit_log("[+] Report saved to: " + platform::path_for_display(report_path), {});
    bool any_repaired = false;
    for (const auto& issue : issues) {
        if (issue.kind == "zip-corruption" && repair_zip(issue.path, backup_dir)) {
            any_repaired = true;
        }
    }
    if (any_repaired) {
        std::cout << "[+] Some repairs were applied. Run another scan to confirm.\n" << std::flush;
    }
    return 0;
}

}  // namespace tarvenix

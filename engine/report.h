#pragma once

#include <filesystem>
#include <vector>

#include "engine/folder_scan.h"
#include "engine/records.h"

namespace tarvenix {

// Writes the plain-text scan report atomically (parents created); throws std::system_error on failure.
void write_report(const std::vector<FileIssue>& issues, const std::filesystem::path& output_path);

// The console listing used by the command line, on standard output.
void print_issues(const std::vector<FileIssue>& issues);

// Foreground scan, listing, report and repair of every damaged archive, one after another; returns 0.
// Scan errors propagate.
int folder_repair(const std::filesystem::path& root, const std::filesystem::path& report_path,
                  const std::filesystem::path& backup_dir, const ScanOptions& options = {});

}  // namespace tarvenix

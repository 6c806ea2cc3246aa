#pragma once

#include <atomic>
#include <filesystem>
#include <vector>

#include "engine/folder_scan.h"
#include "engine/folder_task.h"
#include "engine/records.h"

namespace tarvenix {

// Writes the plain-text scan report atomically (parents created); throws std::system_error on failure.
void write_report(const std::vector<FileIssue>& issues, const std::filesystem::path& output_path);

// The console listing used by the command line, on standard output.
void print_issues(const std::vector<FileIssue>& issues);

// How the command line runs the folder task: lines on standard output, the findings listed with
// print_issues and the report written right after the scan, before any repair.
FolderTaskVoice console_folder_voice();

// Foreground scan, listing, report and repair of every damaged archive, one after another; returns 0.
// Scan errors propagate; a set `stop` flag stops the task at its next safe point (ScanCancelledError).
int folder_repair(const std::filesystem::path& root, const std::filesystem::path& report_path,
                  const std::filesystem::path& backup_dir, const ScanOptions& options = {},
                  const std::atomic<bool>* stop = nullptr);
// "[+] Some repairs were applied. Run another scan to confirm." on standard output when any was.
void print_repairs_applied(const FolderTaskOutcome& outcome);

}  // namespace tarvenix

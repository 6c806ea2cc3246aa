#pragma once

#include <cstddef>

#include <QString>

#include "maintenance/results_list.h"

namespace tarvenix::maintenance {

// What the summary text says besides the findings themselves.
struct SummaryFacts {
    QString scan_root;    // the last scan root, or else the target folder text with its tilde expanded
    QString report_file;  // the last report path, or else the report text with its tilde expanded
    long long last_repaired = 0;
    std::size_t quarantine_items = 0;
};

// The plain-text summary of the results ("Copy Summary", the summary box, the audit bundle): lines joined
// by single line feeds, none at the end.
QString results_summary_text(const ResultList& list, const SummaryFacts& facts);

// What the sidebar's "Live Insights" text says besides the findings themselves.
struct InsightFacts {
    QString mode;  // the mode chip's text
    std::size_t visible = 0;
    long long last_repaired = 0;
    std::size_t quarantine_items = 0;
    long long live_scanned = 0;
    long long live_blocked = 0;
};

QString live_insights_text(const ResultList& list, const InsightFacts& facts);

// The kind with the most findings, the one met first in the list winning a tie; "none" without findings.
QString top_category(const ResultList& list);

}  // namespace tarvenix::maintenance

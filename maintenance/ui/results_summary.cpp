#include "maintenance/ui/results_summary.h"

#include <map>
#include <string>
#include <unordered_map>

#include <QStringList>

namespace tarvenix {

namespace {

std::size_t repairable_count(const ResultList& list) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        count += list.row(i).issue.repairable ? 1 : 0;
    }
    return count;
}

}  // namespace

QString results_summary_text(const ResultList& list, const SummaryFacts& facts) {
    QStringList lines;
    if (list.empty()) {
        lines << QStringLiteral("No scan results available yet.")
              << QStringLiteral("Run a folder scan to generate a live summary.");
    } else {
        std::map<std::string, std::size_t> per_kind;  // ascending by kind text
        for (std::size_t i = 0; i < list.size(); ++i) {
            ++per_kind[list.row(i).issue.kind];
        }
        lines << QStringLiteral("Scan root: ") + facts.scan_root
              << QStringLiteral("Report file: ") + facts.report_file
              << QStringLiteral("Total issues: %1").arg(list.size())
              << QStringLiteral("Repairable: %1").arg(repairable_count(list))
              << QStringLiteral("Recovered: %1").arg(facts.last_repaired) << QStringLiteral("Breakdown:");
        for (const auto& [kind, count] : per_kind) {
            lines << QStringLiteral(" - ") + QString::fromStdString(kind) + QStringLiteral(": ") +
                         QString::number(count);
        }
    }
    lines << QString() << QStringLiteral("Quarantine items: %1").arg(facts.quarantine_items);
    return lines.join(QLatin1Char('\n'));
}

QString top_category(const ResultList& list) {
    struct Tally {
        std::size_t count = 0;
        std::size_t first = 0;
    };
    std::unordered_map<std::string, Tally> tallies;
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto [tally, added] = tallies.try_emplace(list.row(i).issue.kind, Tally{0, i});
        ++tally->second.count;
    }
    const std::string* best = nullptr;
    Tally best_tally;
    for (const auto& [kind, tally] : tallies) {
        if (best == nullptr || tally.count > best_tally.count ||
            (tally.count == best_tally.count && tally.first < best_tally.first)) {
            best = &kind;
            best_tally = tally;
        }
    }
    return best == nullptr ? QStringLiteral("none") : QString::fromStdString(*best);
}

QString live_insights_text(const ResultList& list, const InsightFacts& facts) {
    const QStringList lines = {
        QStringLiteral("Mode: ") + facts.mode,
        QStringLiteral("Visible issues: %1").arg(facts.visible),
        QStringLiteral("Total issues: %1").arg(list.size()),
        QStringLiteral("Repairable issues: %1").arg(repairable_count(list)),
        QStringLiteral("Recovered archives: %1").arg(facts.last_repaired),
        QStringLiteral("Quarantine items: %1").arg(facts.quarantine_items),
        QStringLiteral("Live scanned: %1").arg(facts.live_scanned),
        QStringLiteral("Live blocked: %1").arg(facts.live_blocked),
        QStringLiteral("Top category: ") + top_category(list),
        QString(),
        QStringLiteral(
            "Tip: keep Live Protection enabled in Security Center to scan new downloads automatically."),
    };
    return lines.join(QLatin1Char('\n'));
}

}  // namespace tarvenix

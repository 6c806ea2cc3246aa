/*
 * Turns the result list and a struct of facts into plain text for display or copying, changing
 * neither. Each text is collected line by line and joined at the end, so an empty entry becomes a
 * blank line. Totals over the findings are asked of the list, while everything else comes ready in
 * the facts.
 */
#include "maintenance/ui/results_summary.h"

#include <QStringList>

namespace tarvenix::maintenance {

QString results_summary_text(const ResultList& list, const SummaryFacts& facts) {
    QStringList lines;
    if (list.empty()) {
        lines << QStringLiteral("No scan results available yet.")
              << QStringLiteral("Run a folder scan to generate a live summary.");
    } else {
        lines << QStringLiteral("Scan root: ") + facts.scan_root
              << QStringLiteral("Report file: ") + facts.report_file
              << QStringLiteral("Total issues: %1").arg(list.size())
              << QStringLiteral("Repairable: %1").arg(list.repairable_count())
              << QStringLiteral("Recovered: %1").arg(facts.last_repaired) << QStringLiteral("Breakdown:");
        for (const auto& [kind, count] : list.kind_counts()) {
            lines << QStringLiteral(" - ") + QString::fromStdString(to_text(kind)) + QStringLiteral(": ") +
                         QString::number(count);
        }
    }
    // Outside the branch because the quarantine can hold items when the list is empty: with 3 of
    // them the text is the two sentences above, a blank line and "Quarantine items: 3".
    lines << QString() << QStringLiteral("Quarantine items: %1").arg(facts.quarantine_items);
    return lines.join(QLatin1Char('\n'));
}

QString top_category(const ResultList& list) {
    // An empty optional means there are no findings to rank.
    const std::optional<IssueKind> top = list.top_kind();
    return top ? QString::fromStdString(to_text(*top)) : QStringLiteral("none");
}

QString live_insights_text(const ResultList& list, const InsightFacts& facts) {
    // An empty list needs no branch here: its totals read 0 and its top category "none".
    const QStringList lines = {
        QStringLiteral("Mode: ") + facts.mode,
        QStringLiteral("Visible issues: %1").arg(facts.visible),
        QStringLiteral("Total issues: %1").arg(list.size()),
        QStringLiteral("Repairable issues: %1").arg(list.repairable_count()),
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

}  // namespace tarvenix::maintenance

// Renders every tab and dialog of both windows to PNG files for review: the main window and the compact
// window at their default and minimum sizes with long paths and 1,000 findings, every tab (inner tabs
// included), the branded dialogs, the red confirmation, message boxes and a file dialog.
//
// Run through scripts/screenshots (under Xvfb); alone: tarvenix_screenshots <output folder>.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTcpServer>
#include <QThread>

#include "app/help_dialogs.h"
#include "app/shell/constants.h"
#include "app/shell/operator_dialogs.h"
#include "app/shell/paths.h"
#include "app/shell/prompts.h"
#include "app/shell/theme.h"
#include "app/tarvex_window.h"
#include "compact/compact_repair_app.h"
#include "engine/quarantine_store.h"
#include "maintenance/ui/scan_setup_page.h"
#include "network/live_network_text.h"
#include "network/ui/blocked_hosts_dialog.h"
#include "network/ui/live_network_alert_dialog.h"
#include "network/ui/live_network_page.h"
#include "platform/connection_list.h"
#include "security/detection.h"
#include "security/threat_views.h"
#include "security/ui/live_protection.h"
#include "security/ui/quarantine_confirm_dialog.h"
#include "security/ui/quarantine_page.h"
#include "security/ui/security_center_page.h"
#include "security/ui/threat_alert_dialog.h"
#include "support/gui/recording_tray.h"
#include "support/gui/results_probe.h"
#include "support/layout/layout_check.h"
#include "support/scripted_prompts.h"
#include "systools/ui/cleanup_page.h"
#include "systools/ui/event_log_page.h"
#include "systools/ui/memory_success_dialog.h"
#include "systools/ui/restore_points_page.h"
#include "systools/ui/startup_manager_page.h"
#include "systools/ui/startup_restore_dialog.h"
#include "tests/support/gui/live_protection_probe.h"
#include "tests/support/gui/scan_setup_probe.h"

namespace {

namespace fs = std::filesystem;
using tarvenix::FileIssue;
using tarvenix::IssueKind;

// Builds the path only; main creates the folder. The fixed part adds 155 characters to home, and
// each further "Sub folder" adds 11 with its separator. A home of 30 characters gives 185, so one
// round brings it to 196 and the loop stops.
fs::path long_folder(const fs::path& home) {
    fs::path folder = home / "Customer Projects 2026" / "Northwind Regional Office" /
                      "Finance and Accounting Department" / "Quarterly Reconciliation Archives" /
                      "Scanned Supplier Invoices (Originals)";
    while (tarvenix::shell::path_to_qstring(folder).size() < 190) {
        folder /= "Sub folder";
    }
    return folder;
}

// A connection list under attack: a SYN flood from one host beside ordinary web traffic.
class FloodConnections : public tarvenix::platform::ConnectionList {
public:
    // The local port counts on through all the groups, so no two rows share a local endpoint. The
    // groups add up to 26 + 9 + 6 + 5 + 2 = 48 rows, on ports 49152 to 49199. The flood is the 26
    // rows in SYN_SENT that share one remote endpoint.
    std::optional<std::vector<tarvenix::platform::SocketConnection>> tcp_connections() const override {
        std::vector<tarvenix::platform::SocketConnection> rows;
        int port = 49152;
        auto add = [&](const std::string& remote, const char* state, int count) {
            for (int i = 0; i < count; ++i) {
                rows.push_back({"TCP", "192.168.1.20:" + std::to_string(port++), remote, state});
            }
        };
        add("203.0.113.77:8081", "SYN_SENT", 26);
        add("[2001:db8:4f::1a]:443", "ESTABLISHED", 9);
        add("151.101.1.69:443", "ESTABLISHED", 6);
        add("142.250.186.78:443", "TIME_WAIT", 5);
        add("192.168.1.1:53", "TIME_WAIT", 2);
        return rows;
    }
};

// Makes up findings without touching the disk, so the files named need not exist. The kinds and
// messages arrays are read with the same index and must stay in step. For i = 5 the index is 1,
// which gives supplier-invoice-5.zip with ZipCorruption, the ZIP message and a true last field. A
// count of 1000 gives 250 findings of each kind.
std::vector<FileIssue> findings(const fs::path& folder, int count) {
    static const IssueKind kinds[] = {IssueKind::ReadError, IssueKind::ZipCorruption,
                                      IssueKind::ImageCorruption, IssueKind::TextEncodingIssue};
    static const char* const messages[] = {
        "Permission denied while reading the file; it may be locked by another program",
        "The ZIP archive is corrupted at entry: Invoices/2026/March/supplier-statement-final.pdf",
        "The image header is not valid", "The text is not valid UTF-8 at byte 4096"};
    std::vector<FileIssue> result;
    for (int i = 0; i < count; ++i) {
        const int kind = i % 4;
        result.push_back({folder / ("supplier-invoice-" + std::to_string(i) + (kind == 1 ? ".zip" : ".dat")),
                          kinds[kind], messages[kind], kind == 1});
    }
    return result;
}

// Saves pictures of widgets into one folder and runs the layout check on each widget as it is
// pictured. The check uses whatever options were set last, so they must be set before the shots
// they are meant for. Layout problems go to the output under the file's name and do not change the
// exit code.
class Shooter {
public:
    explicit Shooter(QString folder) : folder_(std::move(folder)) { QDir().mkpath(folder_); }

    // Shows the widget without running it modally, so a dialog can be pictured without anyone
    // closing it. The widget is still shown on return, and a caller that needs it gone must hide
    // or close it. The name becomes the file name as it stands, so a repeated name overwrites the
    // earlier picture.
    void shoot(QWidget& widget, const QString& name) {
        widget.show();
        widget.raise();
        // Handling one event can post others, such as a layout request followed by a repaint, so
        // one pass may leave the widget half laid out. The grab and the layout check both need the
        // settled state.
        for (int i = 0; i < 5; ++i) {
            QApplication::processEvents();
        }
        const QString file = folder_ + QLatin1Char('/') + name + QStringLiteral(".png");
        widget.grab().save(file);
        const QStringList problems = tarvenix::test::check_layout(widget, options_);
        std::printf("%s%s\n", qPrintable(file), problems.isEmpty() ? "" : "  (layout check: see below)");
        for (const QString& problem : problems) {
            std::printf("    %s\n", qPrintable(problem));
        }
        ++count_;
    }
    // Takes one picture for each tab state that for_each_tab_state reports. Every run of
    // characters other than ASCII letters and digits in the state's description becomes a single
    // dash, so "Scan / Results" would end up as prefix-Scan-Results. Two descriptions that differ
    // only in such characters would share one file.
    void every_tab(QWidget& top, const QString& prefix) {
        tarvenix::test::for_each_tab_state(top, [&](const QString& where) {
            QString name = where;
            name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("-"));
            shoot(top, prefix + QStringLiteral("-") + name);
        });
    }
    // The options are kept by value. Changing the caller's object afterwards has no effect until
    // it is passed in again.
    void set_options(tarvenix::test::LayoutCheckOptions options) { options_ = std::move(options); }
    int count() const { return count_; }

private:
    QString folder_;
    tarvenix::test::LayoutCheckOptions options_;
    int count_ = 0;
};

}  // namespace

// Works through the main window first and the compact window second, each in a block of its own,
// so the first is destroyed before the second is built. Both share the home folder, the long
// folder and the shooter. Returns 2 when the output folder is missing from the command line.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: tarvenix_screenshots <output folder>\n");
        return 2;
    }
    // Everything the windows write goes under a home of their own.
    const fs::path home = fs::temp_directory_path() / "tarvenix-screenshots-home";
    // Clears what an interrupted run may have left, so that old settings or quarantined files do
    // not show up in the pictures.
    fs::remove_all(home);
    fs::create_directories(home);
    // Set before the application object and the windows exist, so whatever looks up HOME from here
    // on finds this folder and not the home of the user who runs the program.
    qputenv("HOME", QByteArray::fromStdString(home.string()));
    qunsetenv("VT_API_KEY");
    QApplication app(argc, argv);
    app.setWindowIcon(tarvenix::shell::create_app_icon());
    Shooter shooter(QString::fromLocal8Bit(argv[1]));
    const fs::path folder = long_folder(home);
    fs::create_directories(folder);

    // The main window after a long scan.
    {
        tarvenix::shell::ensure_user_data_dir();
        auto prompts = std::make_unique<tarvenix::shell::ScriptedPrompts>();
        // The window takes over the prompts object, and this pointer is what remains for queueing
        // answers and hooking on_shown below. It may be used only while the window keeps that
        // object.
        tarvenix::shell::ScriptedPrompts* scripted = prompts.get();
        // The header's internet check answers from a listener of this program's own, so the dot is
        // green and nothing outside is reached.
        QTcpServer reachable;
        // With no port given, the system picks a free one, so serverPort() means something only
        // after this call. The listener is declared before the window and therefore outlives it.
        reachable.listen(QHostAddress::LocalHost);
        tarvenix::app::WindowServices services;
        services.internet_targets = {
            {QStringLiteral("127.0.0.1"), reachable.serverPort(), QStringLiteral("Loopback")}};
        // The notification area records what it is given, so its menu can be shown here.
        tarvenix::test::RecordingTray* tray = nullptr;
        // The window gets a way to make the tray, not the tray itself. The pointer outside is
        // filled in when this function runs and stays null if it never does, hence the check
        // before the tray menu is pictured.
        services.tray = [&tray] {
            auto made = std::make_unique<tarvenix::test::RecordingTray>();
            tray = made.get();
            return made;
        };
        tarvenix::app::TarvexWindow window(std::move(prompts), nullptr, services);
        window.ensure_runtime_services_ready();
        QElapsedTimer waited;
        waited.start();
        // The check's answer arrives through the event loop, so events have to be handled while
        // waiting. After five seconds the run goes on with whatever the label says then. The
        // comparison is with the label's exact text, and a change of wording would cost the full
        // wait on each run.
        while (window.frame().internet_status_label->text() != QStringLiteral("Connected") &&
               waited.elapsed() < 5000) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        tarvenix::shell::Workspace& s = window.workspace();
        s.set_target_folder(tarvenix::shell::path_to_qstring(folder));
        s.set_report_file(tarvenix::shell::path_to_qstring(folder / "tarvex_report.txt"));
        s.set_backup_folder(tarvenix::shell::path_to_qstring(home / "backups"));
        for (int i = 0; i < 3; ++i) {
            const fs::path file = folder / ("quarantined-download-" + std::to_string(i) + ".exe");
            // The stream is a temporary that closes at the end of the statement, so the content is
            // on disk before the file is handed to quarantine_file on the next line.
            std::ofstream(file) << "payload " << i;
            tarvenix::quarantine_file(file, window.workspace().quarantine_dir());
        }
        // The files went into quarantine past the page, so its table has to be told to read the
        // store again.
        window.find_page<tarvenix::security::QuarantinePage>(QStringLiteral("quarantine"))
            ->refresh_quarantine_table();
        tarvenix::test::ResultsProbe(window).handle_results(findings(folder, 1000), 1000, 0);
        for (int i = 0; i < 40; ++i) {
            window.log(QStringLiteral("[i] Checked ") +
                       tarvenix::shell::path_to_qstring(folder / ("file-" + std::to_string(i))));
        }
        window.set_status(QStringLiteral("Folder scan completed"),
                          QStringLiteral("Report saved to ") +
                              tarvenix::shell::path_to_qstring(folder / "tarvex_report.txt"));
        tarvenix::test::LayoutCheckOptions options;
        options.own_background_names = {QStringLiteral("chip"), QStringLiteral("internetStatusDot")};
        shooter.set_options(options);
        window.resize(1280, 820);
        shooter.every_tab(window, QStringLiteral("main-1280x820"));
        // The focus ring: Scan Setup with the keyboard on the Target Folder's Browse button, then on the
        // field.
        window.show_page(QStringLiteral("scan_setup"));
        // Qt gives a widget the keyboard focus only while its window is the active one, so this
        // comes before the setFocus calls.
        window.activateWindow();
        for (const char* focused : {"browse", "field"}) {
            auto* setup =
                window.find_page<tarvenix::maintenance::ScanSetupPage>(QStringLiteral("scan_setup"));
            const tarvenix::test::ScanSetupWidgets fields = tarvenix::test::scan_setup_widgets(setup);
            // The two widgets are of different classes, and the conditional needs both sides cast
            // to their common base.
            QWidget* target = QLatin1String(focused) == QLatin1String("browse")
                                  ? static_cast<QWidget*>(fields.btn_browse_folder)
                                  : static_cast<QWidget*>(fields.path_edit);
            // The Tab reason makes Qt treat this as focus moved by the keyboard, which is what
            // styles go by when they decide whether to draw a focus mark.
            target->setFocus(Qt::TabFocusReason);
            shooter.shoot(window, QStringLiteral("main-1280x820-focus-") + QLatin1String(focused));
        }
        // The Network Reset tab after "Load Network Details": the adapters of the machine it runs on.
        window.show_page(QStringLiteral("network_reset"));
        // The button is found by its visible text. If that wording changes, nothing is clicked and
        // the picture shows the page before loading.
        for (QPushButton* button : window.findChildren<QPushButton*>()) {
            if (button->text() == QStringLiteral("Load Network Details")) {
                button->click();
            }
        }
        shooter.shoot(window, QStringLiteral("main-1280x820-network-reset-loaded"));
        // The Restore Points and Startup Manager tabs after a load, with long descriptions and commands.
        {
            std::vector<tarvenix::systools::RestorePoint> points;
            // Numbers run down from 160 to 141 and days from 30 to 11, so the newest point comes
            // first. The first date text is 20261230091502.000000-000. The day is not padded: from
            // the 22nd point on (i = 21, day 9) the text would be a digit short.
            for (int i = 0; i < 20; ++i) {
                points.push_back({std::to_string(160 - i),
                                  i == 0 ? "Tarvenix Manual Restore Point before the quarterly driver and "
                                           "firmware update of the finance workstations"
                                         : "Windows Update automatic restore point " + std::to_string(i),
                                  "202612" + std::to_string(30 - i) + "091502.000000-000", "12", "100"});
            }
            window.find_page<tarvenix::systools::RestorePointsPage>(QStringLiteral("restore_points"))
                ->show_restore_points(std::move(points));
            window.show_page(QStringLiteral("restore_points"));
            shooter.shoot(window, QStringLiteral("main-1280x820-restore-points-loaded"));
            // The part of the key path after the hive, put behind HKU with a user's SID, HKLM,
            // HKCU and HKEY_CURRENT_USER below.
            const std::string run = "\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
            // A mix of registry and startup folder entries, with quoted paths, an unexpanded
            // variable, bare shortcut names and one command too long for a narrow column.
            std::vector<tarvenix::systools::StartupItem> items = {
                {"OneDrive",
                 "\"C:\\Users\\operator\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe\" /background",
                 "HKU\\S-1-5-21-3623811015-3361044348-30300820-1013" + run, "TEST-PC\\operator"},
                {"SecurityHealth", "%windir%\\system32\\SecurityHealthSystray.exe", "HKLM" + run, "Public"},
                {"Send to OneNote", "Send to OneNote.lnk", "Startup", "TEST-PC\\operator"},
                {"Teams",
                 "\"C:\\Program Files\\Microsoft\\Teams\\current\\Teams.exe\" "
                 "--process-start-reason=autostart --system-initiated",
                 "HKCU" + run, "TEST-PC\\operator"},
                {"VMware User Process", "\"C:\\Program Files\\VMware\\VMware Tools\\vmtoolsd.exe\" -n vmusr",
                 "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Run", "Public"},
                {"Zoom", "Zoom.lnk", "Common Startup", "<All Users>"},
            };
            auto* startup =
                window.find_page<tarvenix::systools::StartupManagerPage>(QStringLiteral("startup_manager"));
            startup->show_startup_items(items);
            window.show_page(QStringLiteral("startup_manager"));
            shooter.shoot(window, QStringLiteral("main-1280x820-startup-manager-loaded"));
            std::vector<tarvenix::systools::RemovedStartupEntry> removed = {
                {{"Teams",
                  "ExpandString",
                  "\"%LOCALAPPDATA%\\Microsoft\\Teams\\Update.exe\" --processStart \"Teams.exe\"",
                  {}},
                 "HKCU" + run,
                 "HKEY_CURRENT_USER" + run,
                 "",
                 "TEST-PC\\operator",
                 "2027-01-01 14:20:11"},
                {{"*", "String", "C:\\Tools\\agent.exe", {}},
                 "HKCU" + run,
                 "HKEY_CURRENT_USER" + run,
                 "",
                 "TEST-PC\\operator",
                 "2027-01-01 14:31:40"},
            };
            // The builder only returns the dialog and shoot shows it without waiting, so no entry
            // is restored here. The other dialogs built by a build_ function below are pictured in
            // the same way.
            auto chooser = tarvenix::systools::build_startup_restore_dialog(&window, removed);
            shooter.shoot(*chooser, QStringLiteral("dialog-startup-restore"));
        }
        // The Security Center's Scan sub-tab with a folder chosen as the antivirus target.
        scripted->path_answers.push_back(tarvenix::shell::path_to_qstring(folder));
        window.find_page<tarvenix::security::SecurityCenterPage>(QStringLiteral("security"))
            ->pick_vt_folder();
        window.show_page(QStringLiteral("security/scan"));
        shooter.shoot(window, QStringLiteral("main-1280x820-security-scan-target"));
        // The threat views after a scan with detections: a dangerous one (red), suspicious and informational.
        {
            // Goes through detection_issue, so the findings carry what the program itself derives
            // from a scan summary. The hash is a filler of 64 hex digits, the length of a SHA-256.
            // The file named in the path is not created.
            const auto detection = [&](const char* name, const char* label, long long malicious,
                                       long long suspicious) {
                tarvenix::security::VtScanSummary summary;
                summary.sha256 = std::string(64, 'c');
                summary.malicious = malicious;
                summary.suspicious = suspicious;
                summary.threat_label = label;
                return tarvenix::security::detection_issue(folder / name, summary);
            };
            // The counts cover different mixes: 38 malicious with 2 suspicious, 4 malicious alone,
            // and 3 or 1 suspicious with none malicious.
            const std::vector<FileIssue> detections = {
                detection("invoice-viewer-setup.exe", "Trojan.GenericKD, Win32.Agent", 38, 2),
                detection("free-converter.msi", "PUA.Bundler", 0, 3),
                detection("driver-pack.zip", "Adware.Toolbar", 4, 0),
                detection("macro-sheet.xlsm", "Known malicious or suspicious reputation", 0, 1)};
            tarvenix::test::ResultsProbe(window).handle_results(detections, 4, 1);
            window.show_page(QStringLiteral("security/threats"));
            shooter.shoot(window, QStringLiteral("main-1280x820-security-threats-detections"));
            window.show_page(QStringLiteral("security/overview"));
            shooter.shoot(window, QStringLiteral("main-1280x820-security-overview-detections"));
            tarvenix::security::ThreatAlertDialog alert(&window);
            alert.set_content(tarvenix::security::threat_alert_content(detections, {1, 2, 2}));
            shooter.shoot(alert, QStringLiteral("dialog-threat-alert"));
            // Puts the 1,000 findings back in place of the four detections, so the later round
            // over all tabs at the minimum size shows full tables again.
            tarvenix::test::ResultsProbe(window).handle_results(findings(folder, 1000), 1000, 0);
        }
        {
            // The Live Network tab after a critical snapshot, its alert and the blocked hosts manager.
            auto* live = window.find_page<tarvenix::network::LiveNetworkPage>(QStringLiteral("live_network"));
            // Static, so the source still exists after this block ends, while the page may go on
            // using it.
            static const FloodConnections flood;
            live->set_connection_source(flood);
            // Replaces the modal run of the page's dialogs with an immediate 0, the value of
            // QDialog::Rejected. It has to be in place before the critical snapshot, or an alert
            // raised by it would wait for a click that never comes.
            live->set_dialog_runner([](QDialog&) { return 0; });
            live->load_settings(
                QJsonObject{{QStringLiteral("live_network_allowlist"),
                             QJsonArray{QStringLiteral("151.101.1.69"), QStringLiteral("8.8.8.8")}},
                            {QStringLiteral("live_network_auto_block_enabled"), true}});
            live->refresh_live_network_snapshot(true);
            window.show_page(QStringLiteral("live_network"));
            shooter.shoot(window, QStringLiteral("main-1280x820-live-network-critical"));
            // The whole tab, below the fold too.
            shooter.shoot(*live->widget(), QStringLiteral("main-1280x820-live-network-critical-whole-tab"));
            // Built by hand from the page's own data, because the runner above lets the page's
            // dialogs return without a picture. The summary is dereferenced here, so the snapshot
            // must have been taken first.
            tarvenix::network::LiveNetworkAlertDialog alert(*live->live_network_summary_data(),
                                                            "2027-01-01 09:41:05", live->live_network_rows(),
                                                            &window);
            shooter.shoot(alert, QStringLiteral("dialog-live-network-alert"));
            tarvenix::network::BlockedHostsDialog manager(&window);
            // The two hosts are remote ends from the flood, one IPv4 and one IPv6. The last field
            // of a record holds two rule names with a line break between them, the second ending
            // in -Outbound.
            manager.show_records(
                {{"203.0.113.77", "1, 2", "4", "1", "0",
                  "Tarvenix-Block-203.0.113.77\nTarvenix-Block-203.0.113.77-Outbound"},
                 {"2001:db8:4f::1a", "1, 2", "4", "1", "0",
                  "Tarvenix-Block-2001:db8:4f::1a\nTarvenix-Block-2001:db8:4f::1a-Outbound"}});
            manager.table()->selectRow(0);
            shooter.shoot(manager, QStringLiteral("dialog-blocked-hosts-manager"));
            tarvenix::network::BlockedHostsDialog empty_manager(&window);
            empty_manager.show_records({});
            shooter.shoot(empty_manager, QStringLiteral("dialog-blocked-hosts-manager-empty"));
        }
        // Live protection running over the home's Downloads, its feed after a few events.
        {
            fs::create_directories(home / "Downloads");
            // The folder and the key are both in place before live protection starts.
            s.set_vt_api_key(QStringLiteral("screenshot-key"));
            auto* security =
                window.find_page<tarvenix::security::SecurityCenterPage>(QStringLiteral("security"));
            tarvenix::security::LiveProtection& live = security->live_protection();
            live.start_live_protection();
            // Starting finishes through the event loop, so events are handled between the sleeps.
            // If the status never turns active, the 200 sleeps of 10 ms end the wait after two
            // seconds or a little more, and the picture is taken anyway.
            for (int i = 0; i < 200 && live.status_text() != QStringLiteral("Live protection active"); ++i) {
                QApplication::processEvents(QEventLoop::AllEvents, 10);
                QThread::msleep(10);
            }
            const QString downloads = tarvenix::shell::path_to_qstring(home / "Downloads");
            // These lines are handed straight to the handlers, so the feed and the counts look the
            // same on each run and none of the named files has to exist. The counts are set
            // separately and do not follow from the events.
            live.on_live_monitor_event(QStringLiteral("info"),
                                       QStringLiteral("Scanning new file: ") + downloads + "/setup-2026.exe");
            live.on_live_monitor_event(QStringLiteral("clean"),
                                       QStringLiteral("Clean download: setup-2026.exe"));
            live.on_live_monitor_event(QStringLiteral("danger"),
                                       QStringLiteral("Threat blocked and quarantined: invoice.pdf.exe"));
            live.update_live_monitor_counts(2, 1, 1);
            window.show_page(QStringLiteral("security/scan"));
            auto* scan_scroll =
                security->widget()->findChild<QScrollArea*>(QStringLiteral("securityScanScroll"));
            scan_scroll->ensureWidgetVisible(
                tarvenix::test::live_protection_widgets(security->widget()).panel, 0, 0);
            // The bottom of the page is the final position, whatever the call before it scrolled
            // to.
            scan_scroll->verticalScrollBar()->setValue(scan_scroll->verticalScrollBar()->maximum());
            shooter.shoot(window, QStringLiteral("main-1280x820-security-live-running"));
            // Stopped before the key is changed and before the home folder goes away at the end.
            // The round of events after it delivers what stopping has queued.
            live.stop_live_protection();
            QApplication::processEvents();
            s.set_vt_api_key(QString());
        }
        // At the minimum width the tab bars may need scroll buttons, which the check would
        // otherwise be free to report. The shooter holds its own copy of the options, so they are
        // passed in again.
        options.tab_bars_may_scroll = true;
        shooter.set_options(options);
        window.resize(window.minimumSize());
        // The name is made from the size the window really has after the resize, so it follows any
        // change of the minimum. A window of 900 by 600 would give main-900x600.
        shooter.every_tab(window, QStringLiteral("main-%1x%2").arg(window.width()).arg(window.height()));
        // Back to the default options: the exceptions above belong to the main window's tabs, not
        // to the dialogs and menus that follow.
        shooter.set_options({});

        const QString long_path = tarvenix::shell::path_to_qstring(folder / "supplier-invoice-0001.zip");
        window.resize(1280, 820);
        auto success = tarvenix::shell::build_operation_success_dialog(
            &window, QStringLiteral("Quarantine Restore Completed"),
            QStringLiteral("Selected items were decrypted and restored successfully."),
            {QStringLiteral("Items restored: 3"), QStringLiteral("Latest restored item: ") + long_path,
             QStringLiteral("Tarvenix removed the restored items from the encrypted quarantine store.")});
        shooter.shoot(*success, QStringLiteral("dialog-operation-success"));
        auto workspace = tarvenix::shell::build_workspace_dialog(
            &window, QStringLiteral("Workspace Saved"),
            QStringLiteral("The workspace settings were written."),
            tarvenix::shell::path_to_qstring(home / "Tarvenix" / "tarvenix_settings.json"));
        shooter.shoot(*workspace, QStringLiteral("dialog-workspace"));
        // Each menu of the menu bar, and the tray icon's menu, as they open.
        const auto shoot_menu = [&](QMenu* menu, const QString& name) {
            // popup() returns at once, where exec() would block until a choice is made. The menu
            // is hidden again after its picture, so the next one does not open while this one is
            // still up.
            menu->popup(window.mapToGlobal(QPoint(40, 40)));
            shooter.shoot(*menu, name);
            menu->hide();
        };
        for (QAction* title : window.menuBar()->actions()) {
            // The ampersand marks the keyboard shortcut in a menu title and has no place in a file
            // name: "&Quick Tools" would become quick-tools. Each title in the menu bar must have
            // a menu, since shoot_menu uses it without a check.
            QString name =
                title->text().remove(QLatin1Char('&')).toLower().replace(QLatin1Char(' '), QLatin1Char('-'));
            shoot_menu(title->menu(), QStringLiteral("menu-") + name);
        }
        if (tray != nullptr && tray->menu != nullptr) {
            shoot_menu(tray->menu, QStringLiteral("menu-tray"));
        }
        // Fifteen copies of the longest kind of path, so the list in the dialog is both tall and
        // wide.
        QStringList items;
        for (int i = 0; i < 15; ++i) {
            items << long_path;
        }
        auto confirm = tarvenix::security::build_quarantine_confirm_dialog(
            &window, QStringLiteral("Permanent Quarantine Deletion"),
            QStringLiteral(
                "Selected quarantine items will be deleted permanently from the encrypted quarantine "
                "vault."),
            items, QStringLiteral("Delete Permanently"));
        shooter.shoot(*confirm, QStringLiteral("dialog-red-confirmation"));
        // The figures are fixed text that agrees with itself, 6.2 less 6.0 being 0.2 GB; no memory
        // is trimmed for this picture.
        auto memory = tarvenix::systools::build_memory_success_dialog(
            &window, QStringLiteral("Application Memory Optimized"),
            QStringLiteral("Tarvenix completed a safe working-set trim for the current application session."),
            {QStringLiteral("Available RAM before optimization: 6.0 GB of 16.0 GB"),
             QStringLiteral("Available RAM after optimization: 6.2 GB of 16.0 GB"),
             QStringLiteral("Estimated RAM returned to Windows: 0.2 GB"),
             QStringLiteral("Current memory pressure: 61%")});
        shooter.shoot(*memory, QStringLiteral("dialog-memory-optimized"));
        const tarvenix::app::HelpContacts contacts = window.help_center().contacts();
        auto support = tarvenix::app::build_support_info_dialog(&window, contacts, {});
        shooter.shoot(*support, QStringLiteral("dialog-support-information"));
        auto about = tarvenix::app::build_about_dialog(&window, contacts, {});
        shooter.shoot(*about, QStringLiteral("dialog-about"));
        {
            // The temporary files cleanup: its preview of a small temporary folder (one root refused), then
            // the result of the run.
            const fs::path temp = home / "AppData" / "Local" / "Temp";
            // The cabinets grow from 40,000 to 240,000 bytes in steps of 40,000, which makes
            // 840,000 in all. With the 900 bytes of the loose file the folder holds 840,900 bytes
            // in seven files.
            for (int i = 0; i < 6; ++i) {
                fs::create_directories(temp / ("setup-" + std::to_string(i)));
                std::ofstream(temp / ("setup-" + std::to_string(i)) / "payload.cab")
                    << std::string(static_cast<std::size_t>(40000 * (i + 1)), 'x');
            }
            std::ofstream(temp / "~DF3A1.tmp") << std::string(900, 't');
            auto* cleanup =
                window.find_page<tarvenix::systools::CleanupPage>(QStringLiteral("privacy_cleanup"));
            // Starts from the page's own environment and replaces only the parts that choose
            // folders. This matters because the action button is really pressed below, and the run
            // then works on the folders named here.
            tarvenix::systools::CleanupEnvironment environment = cleanup->cleanup_environment();
            environment.shared_temp.clear();
            const std::string temp_text = temp.string();
            // Holds its own copy of the path, as the page keeps using the function after this
            // block's variables are gone. TEMP leads to the folder filled above and TMP to the
            // root that is to be refused. Any other name counts as unset, so the machine's own
            // variables are not consulted.
            environment.variable = [temp_text](const std::string& name) -> std::optional<std::string> {
                if (name == "TEMP") {
                    return temp_text;
                }
                if (name == "TMP") {
                    return std::string("/");
                }
                return std::nullopt;
            };
            cleanup->set_cleanup_environment(environment);
            // Must be hooked up before the cleanup is opened, as the dialogs come and go inside
            // that call. The shown text of a dialog is its object name, by which it is found under
            // the window. The preview is pictured and its action button pressed, which starts the
            // run; a dialog of any other name is taken as the result.
            scripted->on_shown = [&](const tarvenix::shell::ScriptedPrompts::Shown& shown) {
                if (shown.kind != tarvenix::shell::ScriptedPrompts::Kind::Dialog) {
                    return;
                }
                auto* dialog = window.findChild<QDialog*>(shown.text);
                if (shown.text == QStringLiteral("cleanupActionDialog")) {
                    shooter.shoot(*dialog, QStringLiteral("dialog-temp-cleanup-preview"));
                    dialog->findChild<QPushButton*>(QStringLiteral("cleanupAction"))->click();
                } else {
                    shooter.shoot(*dialog, QStringLiteral("dialog-temp-cleanup-result"));
                }
            };
            cleanup->open_temp_cleanup_dialog();
            // The browser dialog with a profile of each kind and a keep-list (closed without a run).
            const fs::path chrome = home / ".config" / "google-chrome" / "Default";
            fs::create_directories(chrome / "Network");
            std::ofstream(chrome / "Network" / "Cookies") << std::string(20480, 'c');
            std::ofstream(chrome / "History") << std::string(131072, 'h');
            const fs::path firefox = home / ".mozilla" / "firefox" / "q1w2e3.default-release";
            fs::create_directories(firefox);
            std::ofstream(firefox / "places.sqlite") << std::string(5242880, 'p');
            // Takes the place of the temporary files hook. It pictures the dialog and presses
            // nothing, so the profiles stay as they are.
            scripted->on_shown = [&](const tarvenix::shell::ScriptedPrompts::Shown& shown) {
                if (shown.kind == tarvenix::shell::ScriptedPrompts::Kind::Dialog) {
                    shooter.shoot(*window.findChild<QDialog*>(shown.text),
                                  QStringLiteral("dialog-browser-cleanup"));
                }
            };
            cleanup->open_browser_cookie_cleanup_dialog();
            // Unhooked, or a later scripted dialog would overwrite the browser picture.
            scripted->on_shown = nullptr;
        }
        {
            // The Event Log Center with a loaded System log and one entry selected.
            auto* events = window.find_page<tarvenix::systools::EventLogPage>(QStringLiteral("event_log"));
            events->open_event_log_center();
            tarvenix::systools::EventLogLoad load;
            // Besides ordinary entries there are a repeated one, one whose level is a Spanish word
            // with no level number, and one with nothing but an event id. They show how the table
            // deals with entries that are translated or nearly empty.
            const struct {
                const char* level;
                const char* id;
                const char* source;
                const char* event_id;
                const char* message;
            } samples[] = {
                {"Error", "2", "Disk", "51",
                 "An error was detected on device \\Device\\Harddisk1\\DR1 during a paging operation."},
                {"Warning", "3", "Microsoft-Windows-WHEA-Logger", "17",
                 "A corrected hardware error has occurred. Component: PCI Express Root Port"},
                {"Information", "4", "Service Control Manager", "7036",
                 "The Windows Update service entered the running state."},
                {"Critical", "1", "Microsoft-Windows-Kernel-Power", "41",
                 "The system has rebooted without cleanly shutting down first."},
                {"Warning", "3", "Microsoft-Windows-WHEA-Logger", "17",
                 "A corrected hardware error has occurred. Component: PCI Express Root Port"},
                {"Information", "4", "Microsoft-Windows-Security-Auditing", "4624",
                 "An account was successfully logged on."},
                {"Advertencia", "", "Ntfs", "140",
                 "El sistema no pudo vaciar los datos del registro de transacciones."},
                {"", "", "", "1", ""},
            };
            int second = 0;
            for (const auto& sample : samples) {
                tarvenix::systools::EventLogEntry entry;
                // Each entry is three seconds older than the one before, from 09:58:40 down to
                // 09:58:19 for the eighth. The seconds are not padded, so two digits hold for up
                // to eleven entries.
                entry.time = "2026-12-15 09:58:" + std::to_string(40 - second);
                second += 3;
                entry.log = "System";
                entry.level = sample.level;
                entry.level_id = sample.id;
                entry.source = sample.source;
                entry.event_id = sample.event_id;
                entry.message = sample.message;
                load.entries.push_back(entry);
            }
            events->show_loaded_events(std::move(load), QStringLiteral("System"), QStringLiteral("All"));
            // Rows count from 0, so this selects the second one. The table is found by its object
            // name, which has to match the page's.
            events->widget()->findChild<QTableWidget*>(QStringLiteral("event_table"))->selectRow(1);
            auto* center = window.findChild<QDialog*>(QStringLiteral("eventLogDialog"));
            shooter.shoot(*center, QStringLiteral("dialog-event-log-center"));
            // The page opened this dialog itself and shoot leaves it showing, so it is closed
            // before the message boxes.
            center->close();
        }
        // The text is a QString because the last one is put together at run time from the long
        // path.
        const struct {
            QMessageBox::Icon icon;
            const char* name;
            QString text;
        } boxes[] = {
            {QMessageBox::Information, "information",
             QStringLiteral("Select a file from the results first.")},
            {QMessageBox::Warning, "warning",
             QStringLiteral("Only existing files can be moved to quarantine.")},
            {QMessageBox::Critical, "critical",
             QStringLiteral("Could not save the console log:\n\n") + long_path +
                 QStringLiteral(": Permission denied")},
        };
        for (const auto& box : boxes) {
            auto shown = tarvenix::shell::build_message_box(&window, box.icon, box.text);
            shooter.shoot(*shown, QStringLiteral("main-box-") + QString::fromLatin1(box.name));
        }
    }

    // The compact window.
    {
        tarvenix::compact::CompactRepairApp window;
        // The fields are looked up by object name and used without a check, so these names must
        // match the compact window's. All three get the same long path, as only its length matters
        // here.
        for (const char* name : {"target_edit", "report_edit", "backup_edit"}) {
            window.findChild<QLineEdit*>(QLatin1String(name))
                ->setText(tarvenix::shell::path_to_qstring(folder / "tarvex_report.txt"));
        }
        // The same made-up findings as in the main window, so the two windows can be compared with
        // equal content.
        window.handle_results(findings(folder, 1000), 25000, 3);
        tarvenix::test::LayoutCheckOptions options;
        options.own_background_names = {QStringLiteral("mode_label")};
        shooter.set_options(options);
        window.resize(1440, 920);
        shooter.every_tab(window, QStringLiteral("compact-1440x920"));
        window.resize(window.minimumSize());
        shooter.every_tab(window, QStringLiteral("compact-%1x%2").arg(window.width()).arg(window.height()));
        // The exception for mode_label is for the compact window's own tabs; the message boxes and
        // the file dialog are checked with the defaults.
        shooter.set_options({});
        window.resize(1440, 920);
        auto error = tarvenix::shell::build_message_box(
            &window, QMessageBox::Critical,
            QStringLiteral("Permission denied: ") +
                tarvenix::shell::path_to_qstring(folder / "tarvex_results.csv"));
        shooter.shoot(*error, QStringLiteral("compact-box-error"));
        auto info = tarvenix::shell::build_message_box(&window, QMessageBox::Information,
                                                       QStringLiteral("Nu exista rezultate de exportat."));
        shooter.shoot(*info, QStringLiteral("compact-box-information"));
        QFileDialog files(&window, QStringLiteral("Export CSV"), tarvenix::shell::path_to_qstring(home));
        // A native dialog is not a Qt widget and could not be grabbed. The option has to be set
        // before the dialog is first shown.
        files.setOption(QFileDialog::DontUseNativeDialog);
        files.setAcceptMode(QFileDialog::AcceptSave);
        shooter.shoot(files, QStringLiteral("compact-file-dialog"));
    }
    std::printf("%d screenshots\n", shooter.count());
    // Both windows are gone by now, so nothing of theirs still writes below the home when it is
    // removed. The pictures stay, as they are in the output folder.
    fs::remove_all(home);
    return 0;
}

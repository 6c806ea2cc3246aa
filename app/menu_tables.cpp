/*
 * Holds the contents of the main window's menus and of the tray menu as constant tables, with no
 * behaviour of their own. Each row pairs the text to show with the name of a published action, and
 * the order of the rows is the order of the menu. Names are plain strings that the compiler cannot
 * check, so renaming an action means changing it both where it is published and in each table that
 * uses it; "open_official_website", for example, must match the name HelpCenter publishes.
 */
#include "app/menu_tables.h"

namespace tarvenix::app {

namespace {

// An entry with its members left at their defaults, so it carries neither a text nor an action
// name from the tables. Code that walks a table has to recognise it before looking up an action.
// Being constexpr, it is ready before either table is first built.
constexpr MenuEntry SEPARATOR{};

}  // namespace

// The table is built on the first call and the same one is returned from then on, so callers may
// keep the reference or pointers into it. An action may appear in more than one menu and under
// another text: "save_console_log" is "Save Console Log" under File and "Save Security Console
// Log" under Security. The "&" in a title marks its Alt key, and the five letters F, T, S, E and H
// are all different; a new menu needs a free one.
const std::vector<MenuTable>& main_menus() {
    // Each entry names the action of the page (or of the window) that owns the command.
    static const std::vector<MenuTable> menus = {
        {"&File",
         {
             {"Open Report", "open_report"},
             {"Open Report Folder", "open_report_folder"},
             {"Open Backup Folder", "open_backup"},
             {"Open Workspace Settings File", "open_workspace_settings_file"},
             SEPARATOR,
             {"Export CSV", "export_csv"},
             {"Save Console Log", "save_console_log"},
             {"Export Audit Bundle", "export_audit_bundle"},
             SEPARATOR,
             {"Save Workspace", "save_settings"},
             {"Reload Workspace", "load_settings"},
             {"Reset Workspace to Defaults", "reset_workspace_defaults"},
             {"Minimize to Tray", "hide_to_tray"},
             SEPARATOR,
             {"Exit", "exit_application"},
         }},
        {"&Tools",
         {
             {"Open Target Folder", "open_target_folder"},
             {"Open Workspace Data Folder", "open_workspace_data_folder"},
             {"Copy Operational Summary", "copy_summary"},
             SEPARATOR,
             {"Clean Registry History", "open_registry_cleanup_dialog"},
             {"Clean Temporary Files", "open_temp_cleanup_dialog"},
             {"Clean Browser Cookies", "open_browser_cookie_cleanup_dialog"},
             SEPARATOR,
             {"Open Restore Point Manager", "open_restore_point_manager"},
             {"Open Startup Manager", "open_startup_manager"},
             {"Open Event Log Center", "open_event_log_center"},
             SEPARATOR,
             {"Relaunch as Administrator", "relaunch_as_admin"},
             {"Rescan Selected", "rescan_selected_issue"},
             {"Clear Results", "clear_results"},
         }},
        {"&Security",
         {
             {"Open Security Center", "open_security_center"},
             {"Open Threat Response", "open_security_threats"},
             {"Open Antivirus Scan Center", "open_antivirus_setup"},
             {"Run Antivirus Scan", "run_antivirus_scan"},
             {"Calculate Selected SHA256", "calculate_selected_sha256"},
             {"Copy Selected SHA256", "copy_selected_sha256"},
             SEPARATOR,
             {"Open VirusTotal Report", "open_virustotal_report"},
             {"Quarantine Selected Threat", "quarantine_selected_threat"},
             {"Delete Selected Threat", "delete_selected_threat"},
             {"Blocked Hosts Manager", "show_blocked_hosts_manager"},
             SEPARATOR,
             {"Open Quarantine Manager", "open_quarantine_center"},
             {"Restore Selected Quarantine Item", "restore_selected_quarantine"},
             {"Open Quarantine Folder", "open_quarantine_folder"},
             {"Refresh Security Data", "refresh_security_workspace"},
             SEPARATOR,
             {"Export Security Summary", "export_security_summary"},
             {"Save Security Console Log", "save_console_log"},
         }},
        {"&Event Log",
         {
             {"Open Event Log Center", "open_event_log_center"},
             {"Load Recent Events", "load_event_logs_from_menu"},
             {"Open Event Viewer", "open_event_viewer"},
         }},
        {"&Help",
         {
             {"Official Website", "open_official_website"},
             {"Email Support", "open_support_email"},
             {"Support Information", "show_support_info"},
             SEPARATOR,
             {"About Tarvenix", "show_about"},
         }},
    };
    return menus;
}

// A single flat list, since the tray menu has no titled submenus. It mixes actions that the main
// menus also use, such as "open_security_center" and "exit_application", with some found only
// here: restoring the window, opening the live network page, and starting or stopping live
// protection and network monitoring. Texts are separate from those of the main menus, so
// "open_security_threats" reads "Open Threats Center" here and "Open Threat Response" there.
const std::vector<MenuEntry>& tray_menu_entries() {
    static const std::vector<MenuEntry> entries = {
        {"Open Tarvenix", "restore_from_tray"},
        SEPARATOR,
        {"Open Security Center", "open_security_center"},
        {"Open Threats Center", "open_security_threats"},
        {"Open Quarantine", "open_quarantine_center"},
        {"Open Live Network", "open_live_network_center"},
        {"Open Restore Points", "open_restore_point_manager"},
        {"Open Startup Manager", "open_startup_manager"},
        SEPARATOR,
        {"Refresh Security Data", "refresh_security_workspace"},
        {"Start Live Protection", "start_live_protection"},
        {"Stop Live Protection", "stop_live_protection"},
        {"Start Live Network Monitoring", "start_live_network_monitoring"},
        {"Stop Live Network Monitoring", "stop_live_network_monitoring"},
        SEPARATOR,
        {"Minimize to Tray", "hide_to_tray"},
        {"Exit", "exit_application"},
    };
    return entries;
}

}  // namespace tarvenix::app

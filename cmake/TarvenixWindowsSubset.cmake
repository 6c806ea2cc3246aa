# What the Windows cross build (TARVENIX_WINDOWS_SUBSET, run under Wine by scripts/test-windows) compiles:
# the whole platform layer with tests/platform/, and of the engine and the feature folders only the parts
# named below with their tests. A part joins the Windows run by adding its name here. It must build from the platform layer and
# header-only libraries alone: libzip has no MinGW package in Debian.

# engine/<name>.cpp
set(TARVENIX_WINDOWS_ENGINE_PARTS
    collected_output
    command_output
    command_runner
    display_text
    emit_log
    error_text
    file_read
    quarantine_store
    system_maintenance
)

# tests/engine/<name>.cpp
set(TARVENIX_WINDOWS_ENGINE_TESTS
    collected_output_test
    command_output_test
    command_runner_test
    quarantine_store_test
    quarantine_faults_test
    quarantine_process_test
)
# Not here: system_maintenance_test runs sfc, DISM and chkdsk by name, and on Windows those always come
# from the system folder (Wine ships a dism.exe there), so the fakes cannot stand in for them.

# Feature folders whose logic joins the Windows run (their Win32 sides live in platform/), with the parts
# and the pure tests that build there. The tests that start fake tools stay out: on Windows "netstat" and
# "powershell" always come from the system folder, so the fakes cannot stand in for them.
set(TARVENIX_WINDOWS_FEATURE_FOLDERS systools network)

# systools/<name>.cpp and tests/systools/<name>.cpp
set(TARVENIX_WINDOWS_SYSTOOLS_PARTS
    clixml
    encoded_command
    memory_optimizer
    memory_summary
    powershell_runner
    restore_points
    restore_point_text
    startup_backup
    startup_items
    registry_history
)
set(TARVENIX_WINDOWS_SYSTOOLS_TESTS
    memory_optimizer_test
    powershell_text_test
    restore_startup_text_test
    registry_cleanup_test
)

# network/<name>.cpp and tests/network/<name>.cpp
set(TARVENIX_WINDOWS_NETWORK_PARTS
    connection_source
    connection_table
    firewall_rules
    live_network_policy
    live_network_text
    network_commands
    network_overview
    network_risk
    remote_host
)
set(TARVENIX_WINDOWS_NETWORK_TESTS
    connection_table_test
    firewall_scripts_test
    live_network_policy_test
    live_network_text_test
    network_reset_text_test
    network_risk_test
    remote_host_test
)

# tarvenix_windows_files(<out-var> <dir> <names>...) gives <dir>/<name>.cpp for each name. A name without
# its file stops the configure step, so a misspelt or renamed part cannot drop out of the run unnoticed.
function(tarvenix_windows_files out dir)
    set(result)
    foreach(name IN LISTS ARGN)
        set(file "${dir}/${name}.cpp")
        if(NOT EXISTS "${file}")
            message(FATAL_ERROR "cmake/TarvenixWindowsSubset.cmake names ${name}, but ${file} does not exist")
        endif()
        list(APPEND result "${file}")
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# nlohmann-json is header-only, but its package points at the host's /usr/include, which must never reach
# the cross compiler (glibc's headers would shadow MinGW's). Its headers are copied into the build tree
# and offered under the package's usual target name.
function(tarvenix_host_json_target)
    if(TARGET nlohmann_json::nlohmann_json)
        return()
    endif()
    find_path(TARVENIX_HOST_JSON_INCLUDE nlohmann/json.hpp PATHS /usr/include /usr/local/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    set(copy "${PROJECT_BINARY_DIR}/host-headers")
    file(COPY "${TARVENIX_HOST_JSON_INCLUDE}/nlohmann" DESTINATION "${copy}")
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED GLOBAL)
    target_include_directories(nlohmann_json::nlohmann_json SYSTEM INTERFACE "${copy}")
endfunction()

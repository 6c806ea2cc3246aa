# tarvenix_sources(<out-var> <dir>...) collects the C++ sources directly inside each dir.
# Each folder is one library; listing by glob keeps the folder's CMakeLists free of
# per-file churn while several features grow in parallel.
function(tarvenix_sources out)
    set(result)
    foreach(dir IN LISTS ARGN)
        file(GLOB found CONFIGURE_DEPENDS "${dir}/*.cpp")
        list(APPEND result ${found})
    endforeach()
    set(${out} ${result} PARENT_SCOPE)
endfunction()

# tarvenix_test_suite(<name> LIBS <libs>... [SOURCES <files>...] [WINE_TIMEOUT <seconds>]) builds one
# GoogleTest executable from the sources of the calling folder (or the SOURCES given, even none) and
# registers it with CTest, labelled by the product folder (the first folder under tests/): natively each
# case on its own (gtest_discover_tests); in the cross build run under Wine (scripts/test-windows) the
# executable as one entry, since every Wine start costs a second or more, with a time-out of WINE_TIMEOUT
# seconds (default 300) for the whole suite. Its output, which CTest keeps, names every case, skipped ones
# with their reason.
function(tarvenix_test_suite name)
    cmake_parse_arguments(ARG "" "WINE_TIMEOUT" "LIBS;SOURCES" ${ARGN})
    if("SOURCES" IN_LIST ARGN)
        set(srcs ${ARG_SOURCES})
    else()
        tarvenix_sources(srcs "${CMAKE_CURRENT_SOURCE_DIR}")
    endif()
    if(NOT srcs)
        return()
    endif()
    add_executable(${name} ${srcs})
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} tarvenix_test_support GTest::gtest GTest::gmock GTest::gtest_main)
    target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}" "${PROJECT_SOURCE_DIR}/tests")
    set(source_dir "${PROJECT_SOURCE_DIR}")
    set(binary_dir "${PROJECT_BINARY_DIR}")
    if(WIN32 AND CMAKE_CROSSCOMPILING AND CMAKE_HOST_UNIX)
        # Cross-built tests run under Wine, which shows the host's root folder as drive Z:.
        set(source_dir "Z:${source_dir}")
        set(binary_dir "Z:${binary_dir}")
    endif()
    target_compile_definitions(${name} PRIVATE
        TARVENIX_SOURCE_DIR="${source_dir}"
        TARVENIX_BINARY_DIR="${binary_dir}")
    if(NOT MSVC)
        target_compile_options(${name} PRIVATE -Wno-missing-field-initializers)
    endif()
    # The label is the product folder the suite tests: tests/security/ui's suite is "security" like
    # tests/security's, so `ctest -L security` runs the pages' cases too.
    file(RELATIVE_PATH label "${PROJECT_SOURCE_DIR}/tests" "${CMAKE_CURRENT_SOURCE_DIR}")
    string(REGEX REPLACE "/.*$" "" label "${label}")
    if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
        if(NOT ARG_WINE_TIMEOUT)
            set(ARG_WINE_TIMEOUT 300)
        endif()
        # Qt's suites draw through the windows platform plugin on the run's X display (xvfb-run); the
        # fake system tools stand in the prefix's system folder (tests/fakebin's fixture).
        add_test(NAME ${name} COMMAND ${name} --gtest_color=no)
        set_tests_properties(${name} PROPERTIES
            LABELS ${label}
            TIMEOUT ${ARG_WINE_TIMEOUT}
            ENVIRONMENT "QT_QPA_PLATFORM=windows"
            FIXTURES_REQUIRED wine_system_tools)
        return()
    endif()
    # NO_PRETTY_VALUES: a parameterised case is named by its suite's name generator alone; CTest would
    # otherwise append the printed parameter, a byte dump for a struct, to every one of its names.
    gtest_discover_tests(${name}
        NO_PRETTY_VALUES
        DISCOVERY_TIMEOUT 60
        PROPERTIES LABELS ${label} ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
        DISCOVERY_MODE PRE_TEST)
endfunction()

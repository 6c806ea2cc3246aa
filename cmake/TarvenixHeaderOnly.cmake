# The header-only libraries (nlohmann-json, CLI11) under their packages' usual target names. A native
# build finds their packages; a cross build cannot, since the packages point at the host's /usr/include,
# which must never reach the cross compiler (glibc's headers would shadow MinGW's): their headers are
# copied into the build tree and offered under the same names.

# tarvenix_header_only_package(<package> <target> <header>): <header> is a path below the include folder
# that the package's headers live in ("nlohmann/json.hpp"); its first component is what is copied.
function(tarvenix_header_only_package package target header)
    if(TARGET ${target})
        return()
    endif()
    if(NOT CMAKE_CROSSCOMPILING)
        find_package(${package} REQUIRED)
        return()
    endif()
    string(MAKE_C_IDENTIFIER "TARVENIX_HOST_${package}_INCLUDE" include_var)
    find_path(${include_var} ${header} PATHS /usr/include /usr/local/include
              NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH REQUIRED)
    string(REGEX REPLACE "/.*$" "" top "${header}")
    set(copy "${PROJECT_BINARY_DIR}/host-headers")
    file(COPY "${${include_var}}/${top}" DESTINATION "${copy}")
    add_library(${target} INTERFACE IMPORTED GLOBAL)
    target_include_directories(${target} SYSTEM INTERFACE "${copy}")
endfunction()

macro(tarvenix_find_nlohmann_json)
    tarvenix_header_only_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann/json.hpp)
endmacro()

macro(tarvenix_find_cli11)
    tarvenix_header_only_package(CLI11 CLI11::CLI11 CLI/CLI.hpp)
endmacro()

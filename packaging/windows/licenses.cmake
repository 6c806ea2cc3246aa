# Run by `cmake --install` on the Windows build: writes LICENSES.txt into the package, the licences of
# the third-party components shipped in it. Each component's terms are the Debian copyright file of the
# package built from the same source (the Windows kit is built from Debian 12's source packages; zlib and
# the MinGW runtime DLLs are Debian's own MinGW builds); the common licences those files refer to by path
# follow them in full.
#   TARVENIX_LICENSE_COMPONENTS  "component|debian package" entries
#   TARVENIX_LICENSE_OUTPUT      the file to write, relative to the prefix
cmake_minimum_required(VERSION 3.25)

set(text "Tarvenix for Windows ships these third-party components, each under the licence that follows.\n\n")
set(referenced "")
foreach(entry IN LISTS TARVENIX_LICENSE_COMPONENTS)
    string(REPLACE "|" ";" parts "${entry}")
    list(GET parts 0 component)
    list(GET parts 1 package)
    set(copyright "/usr/share/doc/${package}/copyright")
    if(NOT EXISTS "${copyright}")
        message(FATAL_ERROR "${copyright} is missing: the licence of ${component} comes from the Debian "
                            "package ${package} (scripts/install-deps windows installs it)")
    endif()
    file(READ "${copyright}" terms)
    string(APPEND text "==============================================================================\n"
                       "${component} (terms of Debian's ${package})\n"
                       "==============================================================================\n\n"
                       "${terms}\n\n")
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+-]*[A-Za-z0-9+]" paths "${terms}")
    list(APPEND referenced ${paths})
endforeach()
list(REMOVE_DUPLICATES referenced)
list(SORT referenced)
foreach(path IN LISTS referenced)
    if(EXISTS "${path}" AND NOT IS_DIRECTORY "${path}")
        get_filename_component(name "${path}" NAME)
        file(READ "${path}" terms)
        string(APPEND text "==============================================================================\n"
                           "${name} (the text ${path} names above)\n"
                           "==============================================================================\n\n"
                           "${terms}\n\n")
    endif()
endforeach()
# Notepad and every Windows editor read CRLF; the file is written beside and moved into place.
string(REPLACE "\r\n" "\n" text "${text}")
string(REPLACE "\n" "\r\n" text "${text}")
set(output "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${TARVENIX_LICENSE_OUTPUT}")
message(STATUS "Installing: ${output}")
file(WRITE "${output}.part" "${text}")
file(RENAME "${output}.part" "${output}")
list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${output}")

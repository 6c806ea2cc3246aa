# Run by `cmake --install` on the Windows build (cmake/TarvenixInstall.cmake sets the variables): puts
# beside the installed programs every DLL they need that Windows does not have, so the folder runs on a
# bare Windows. The DLLs a program or plugin imports are followed recursively (objdump's import table);
# the Qt plugins and the DLLs the programs load by name at run time (libcurl with the first HTTPS
# request) are roots of the walk too. An import found neither in the system list nor in the search
# folders stops the install.
#   TARVENIX_DEPLOY_PROGRAMS       installed programs, relative to the prefix
#   TARVENIX_DEPLOY_PLUGINS        Qt plugins to ship, relative to TARVENIX_DEPLOY_PLUGIN_DIR (platforms/qwindows.dll)
#   TARVENIX_DEPLOY_RUNTIME_LOADS  DLLs loaded by name at run time (libcurl-4.dll)
#   TARVENIX_DEPLOY_SEARCH_DIRS    where the DLLs are: the kit's bin folders, the MinGW runtime folders
#   TARVENIX_DEPLOY_SYSTEM_DLLS    the file of DLL names every Windows has (system-dlls.txt)
#   TARVENIX_DEPLOY_OBJDUMP        the MinGW objdump
#   TARVENIX_DEPLOY_STRIP          the MinGW strip, run on each shipped DLL by `cmake --install --strip`
cmake_minimum_required(VERSION 3.25)

set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")

file(STRINGS "${TARVENIX_DEPLOY_SYSTEM_DLLS}" system_dlls REGEX "^[^#]")

# Each DLL of the search folders by its lower-case name (Windows matches names without regard to case);
# the first folder that has a name wins.
set(known_names "")
foreach(folder IN LISTS TARVENIX_DEPLOY_SEARCH_DIRS)
    file(GLOB candidates LIST_DIRECTORIES false "${folder}/*.dll" "${folder}/*.DLL")
    foreach(candidate IN LISTS candidates)
        get_filename_component(name "${candidate}" NAME)
        string(TOLOWER "${name}" key)
        if(NOT key IN_LIST known_names)
            list(APPEND known_names "${key}")
            set("dll_path_${key}" "${candidate}")
        endif()
    endforeach()
endforeach()

set(queue "")
set(shipped "")

# Copies FILE into SUBFOLDER of the prefix, stripped of its symbols under --strip (Debian's MinGW runtime
# DLLs carry their debugging information: libstdc++ is 23 MB with it, 2 MB without).
function(ship_file file subfolder)
    file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/${subfolder}" TYPE SHARED_LIBRARY FILES "${file}")
    get_filename_component(file_name "${file}" NAME)
    if(CMAKE_INSTALL_DO_STRIP AND TARVENIX_DEPLOY_STRIP)
        execute_process(COMMAND "${TARVENIX_DEPLOY_STRIP}" --strip-unneeded
            "${destination}/${subfolder}/${file_name}" RESULT_VARIABLE status)
        if(NOT status EQUAL 0)
            message(FATAL_ERROR "strip failed on ${destination}/${subfolder}/${file_name}")
        endif()
    endif()
endfunction()

# Copies the DLL NAME (any case) from the search folders to SUBFOLDER of the prefix and queues it.
function(ship_dll name subfolder needed_by)
    string(TOLOWER "${name}" key)
    if(key IN_LIST shipped)
        return()
    endif()
    if(NOT DEFINED "dll_path_${key}")
        string(REPLACE ";" ", " folders "${TARVENIX_DEPLOY_SEARCH_DIRS}")
        message(FATAL_ERROR "${name} (needed by ${needed_by}) is not a Windows system DLL "
                            "(${TARVENIX_DEPLOY_SYSTEM_DLLS}) and is in none of: ${folders}")
    endif()
    ship_file("${dll_path_${key}}" "${subfolder}")
    get_filename_component(file_name "${dll_path_${key}}" NAME)
    list(APPEND shipped "${key}")
    list(APPEND queue "${destination}/${subfolder}/${file_name}")
    set(shipped "${shipped}" PARENT_SCOPE)
    set(queue "${queue}" PARENT_SCOPE)
endfunction()

foreach(program IN LISTS TARVENIX_DEPLOY_PROGRAMS)
    if(NOT EXISTS "${destination}/${program}")
        message(FATAL_ERROR "${program} is not installed in ${destination}")
    endif()
    list(APPEND queue "${destination}/${program}")
endforeach()
foreach(plugin IN LISTS TARVENIX_DEPLOY_PLUGINS)
    if(NOT EXISTS "${TARVENIX_DEPLOY_PLUGIN_DIR}/${plugin}")
        message(FATAL_ERROR "The Qt plugin ${plugin} is not in ${TARVENIX_DEPLOY_PLUGIN_DIR}")
    endif()
    get_filename_component(subfolder "${plugin}" DIRECTORY)
    ship_file("${TARVENIX_DEPLOY_PLUGIN_DIR}/${plugin}" "${subfolder}")
    list(APPEND queue "${destination}/${plugin}")
endforeach()
foreach(library IN LISTS TARVENIX_DEPLOY_RUNTIME_LOADS)
    ship_dll("${library}" "." "the programs at run time")
endforeach()

while(queue)
    list(POP_FRONT queue file)
    execute_process(COMMAND "${TARVENIX_DEPLOY_OBJDUMP}" -p "${file}"
        OUTPUT_VARIABLE headers RESULT_VARIABLE status ERROR_VARIABLE problem)
    if(NOT status EQUAL 0)
        message(FATAL_ERROR "objdump could not read ${file}: ${problem}")
    endif()
    string(REGEX MATCHALL "DLL Name: [^\r\n]+" imports "${headers}")
    get_filename_component(importer "${file}" NAME)
    foreach(line IN LISTS imports)
        string(REGEX REPLACE "^DLL Name: " "" name "${line}")
        string(STRIP "${name}" name)
        string(TOLOWER "${name}" key)
        if(key MATCHES "^(api|ext)-ms-" OR key IN_LIST system_dlls)
            continue()
        endif()
        ship_dll("${name}" "." "${importer}")
    endforeach()
endwhile()

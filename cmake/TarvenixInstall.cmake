# The Windows package. `cmake --install` on the Windows build gives one folder that runs on a bare
# Windows: tarvenix_qt.exe and windows_file_repair_tool.exe, the DLLs they import (the kit's and the
# MinGW runtime DLLs Qt's DLLs link, followed recursively) and the ones they load by name at run time
# (libcurl with the first HTTPS request), the Qt plugins the window needs (the windows platform, the
# Vista style; nothing draws through Qt's image plugins or talks TLS through Qt), the icon and
# LICENSES.txt. Qt finds the plugins in their subfolders beside the program.
# The `installer` target makes the 64-bit NSIS installer of that folder (packaging/windows/tarvenix.nsi)
# when makensis is installed (Debian's nsis).
if(NOT WIN32 OR NOT TARGET tarvenix_qt OR NOT TARGET windows_file_repair_tool)
    return()
endif()

set(TARVENIX_PACKAGING_DIR "${PROJECT_SOURCE_DIR}/packaging/windows")
install(TARGETS tarvenix_qt windows_file_repair_tool RUNTIME DESTINATION .)
if(TARGET tarvenix_icons)
    install(FILES "${PROJECT_BINARY_DIR}/app/icon/tarvenix.ico" DESTINATION .)
endif()

# Qt plugins shipped, relative to Qt's plugin folder; DLLs loaded by name at run time.
set(TARVENIX_QT_PLUGINS platforms/qwindows.dll styles/qwindowsvistastyle.dll)
set(TARVENIX_RUNTIME_LOADS libcurl-4.dll)

set(qt_plugin_dir "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}")
set(search_dirs "")
foreach(prefix IN LISTS TARVENIX_WINDOWS_KIT)
    list(APPEND search_dirs "${prefix}/bin")
endforeach()
execute_process(COMMAND "${CMAKE_CXX_COMPILER}" -print-file-name=libstdc++-6.dll
    OUTPUT_VARIABLE cxx_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
get_filename_component(cxx_runtime_dir "${cxx_runtime}" DIRECTORY)
# libwinpthread-1.dll and zlib1.dll lie in the sysroot's lib folder.
list(APPEND search_dirs "${cxx_runtime_dir}" "/usr/${TARVENIX_MINGW_TRIPLE}/lib" "/usr/${TARVENIX_MINGW_TRIPLE}/bin")
find_program(TARVENIX_MINGW_OBJDUMP NAMES ${TARVENIX_MINGW_TRIPLE}-objdump REQUIRED)

install(CODE "
set(TARVENIX_DEPLOY_PROGRAMS tarvenix_qt.exe windows_file_repair_tool.exe)
set(TARVENIX_DEPLOY_PLUGIN_DIR \"${qt_plugin_dir}\")
set(TARVENIX_DEPLOY_PLUGINS \"${TARVENIX_QT_PLUGINS}\")
set(TARVENIX_DEPLOY_RUNTIME_LOADS \"${TARVENIX_RUNTIME_LOADS}\")
set(TARVENIX_DEPLOY_SEARCH_DIRS \"${search_dirs}\")
set(TARVENIX_DEPLOY_SYSTEM_DLLS \"${TARVENIX_PACKAGING_DIR}/system-dlls.txt\")
set(TARVENIX_DEPLOY_OBJDUMP \"${TARVENIX_MINGW_OBJDUMP}\")
set(TARVENIX_DEPLOY_STRIP \"${CMAKE_STRIP}\")
set(TARVENIX_LICENSE_OUTPUT LICENSES.txt)
set(TARVENIX_LICENSE_COMPONENTS
    \"Qt 6 (Core, Gui, Widgets, Network and the windows platform and style plugins)|libqt6core6\"
    \"libcurl|libcurl4\" \"OpenSSL|libssl3\" \"zlib|libz-mingw-w64\" \"liblzma (XZ Utils)|liblzma5\"
    \"Zstandard|libzstd1\" \"bzip2|libbz2-1.0\" \"libdeflate|libdeflate0\" \"libzip|libzip4\"
    \"SQLite|libsqlite3-0\" \"libpsl|libpsl5\"
    \"the GCC runtime (libstdc++, libgcc)|gcc-mingw-w64-base\" \"MinGW-w64 winpthreads|mingw-w64-common\")
")
install(SCRIPT "${TARVENIX_PACKAGING_DIR}/deploy_runtime.cmake")
install(SCRIPT "${TARVENIX_PACKAGING_DIR}/licenses.cmake")

# The installer: the install folder staged afresh (stripped), its file lists written for the script (the
# uninstaller removes exactly what the installer put down), then makensis.
find_program(TARVENIX_MAKENSIS makensis)
if(TARVENIX_MAKENSIS AND TARGET tarvenix_icons)
    set(stage "${PROJECT_BINARY_DIR}/package/stage")
    set(TARVENIX_INSTALLER "${PROJECT_BINARY_DIR}/package/tarvenix-${PROJECT_VERSION}-setup-x64.exe"
        CACHE INTERNAL "The Windows installer the installer target makes")
    add_custom_target(installer
        COMMAND "${CMAKE_COMMAND}" -E rm -rf "${stage}"
        COMMAND "${CMAKE_COMMAND}" --install "${PROJECT_BINARY_DIR}" --prefix "${stage}" --strip
        COMMAND "${CMAKE_COMMAND}" -DSTAGE=${stage} -DOUTPUT_DIR=${PROJECT_BINARY_DIR}/package
                -P "${TARVENIX_PACKAGING_DIR}/file_lists.cmake"
        COMMAND "${TARVENIX_MAKENSIS}" -V2 -NOCD
                "-DVERSION=${PROJECT_VERSION}" "-DSTAGE=${stage}" "-DLISTS=${PROJECT_BINARY_DIR}/package"
                "-DOUTFILE=${TARVENIX_INSTALLER}" "${TARVENIX_PACKAGING_DIR}/tarvenix.nsi"
        DEPENDS tarvenix_qt windows_file_repair_tool tarvenix_icons
        BYPRODUCTS "${TARVENIX_INSTALLER}"
        COMMENT "Making the Windows installer ${TARVENIX_INSTALLER}"
        VERBATIM)
endif()

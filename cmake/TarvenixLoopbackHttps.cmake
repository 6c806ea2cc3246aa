# The loopback HTTPS server that plays the VirusTotal service, as a library the security suites and the
# benchmarks link (the benchmarks' own build has no tests). OpenSSL on both sides (the Windows build takes
# it from the kit), BSD sockets or Winsock.
function(tarvenix_loopback_https_library)
    if(TARGET tarvenix_loopback_https OR NOT TARGET tarvenix_security)
        return()
    endif()
    find_package(OpenSSL REQUIRED)
    find_package(Threads REQUIRED)
    add_library(tarvenix_loopback_https STATIC "${PROJECT_SOURCE_DIR}/tests/support/loopback_https_server.cpp")
    target_include_directories(tarvenix_loopback_https PUBLIC "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(tarvenix_loopback_https PUBLIC OpenSSL::SSL OpenSSL::Crypto Threads::Threads)
    if(WIN32)
        target_link_libraries(tarvenix_loopback_https PUBLIC ws2_32)
    endif()
endfunction()

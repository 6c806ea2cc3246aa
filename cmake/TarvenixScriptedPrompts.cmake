# The prompt object that answers from a script instead of asking the operator, as a library the GUI suites
# and the benchmarks link (the benchmarks' own build has no tests). A test double: it is not in the product.
function(tarvenix_scripted_prompts_library)
    if(TARGET tarvenix_scripted_prompts OR NOT TARGET tarvenix_shell)
        return()
    endif()
    add_library(tarvenix_scripted_prompts STATIC "${PROJECT_SOURCE_DIR}/tests/support/scripted_prompts.cpp")
    target_include_directories(tarvenix_scripted_prompts PUBLIC "${PROJECT_SOURCE_DIR}/tests")
    target_link_libraries(tarvenix_scripted_prompts PUBLIC tarvenix_shell)
endfunction()

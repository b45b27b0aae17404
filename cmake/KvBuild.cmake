# Shared build helpers: every folder lists its own sources by globbing, so that adding a file never
# touches another folder's build file.

set(KV_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12's optimiser takes some of the standard library's own string copies (a literal joined to a
# temporary string, a literal pushed into a vector of strings) for overflows; there those two
# warnings are reported but do not stop the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KV_WARNINGS -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()
# Clang also warns where a root interface re-declares its base's interface members without
# `override`, and where an input's override hides an overload of another base; both are meant.
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    list(APPEND KV_WARNINGS -Wno-inconsistent-missing-override -Wno-overloaded-virtual)
endif()
# Sources name themselves by their path in the repository, in bug alerts and logs: also where a
# compiler launcher hands the compiler their paths relative to the build folder, as a cache shared
# between checkouts does.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
file(RELATIVE_PATH kv_source_from_build ${CMAKE_BINARY_DIR} ${CMAKE_SOURCE_DIR})
string(REGEX REPLACE "/+$" "" kv_source_from_build "${kv_source_from_build}")
if(kv_source_from_build)
    add_compile_options(-fmacro-prefix-map=${kv_source_from_build}/=)
endif()
# Unique symbols would keep a library loaded after its last dlclose, and unloading must really undo
# what loading registered. Clang makes none.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    add_compile_options(-fno-gnu-unique)
endif()

option(KV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KV_TSAN "Build with ThreadSanitizer" OFF)
option(KV_FUZZ "Build the fuzz targets with libFuzzer (clang), everything instrumented for coverage" OFF)
if(KV_FUZZ)
    # The fuzzer's own main links only into the fuzz programs; everything else gets its coverage.
    set(KV_SANITIZE ON)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(KV_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
if(KV_TSAN)
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
endif()

find_program(KV_MOLD mold)
if(KV_MOLD)
    add_link_options(-fuse-ld=mold)
endif()
find_program(KV_CCACHE ccache)
if(KV_CCACHE)
    set(CMAKE_CXX_COMPILER_LAUNCHER ${KV_CCACHE})
endif()

# Adds the sources of the calling folder to TARGET and descends into every subfolder that has a
# build file of its own.
function(kv_folder_sources target)
    file(GLOB sources CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    target_sources(${target} PRIVATE ${sources})
    file(GLOB children LIST_DIRECTORIES true ${CMAKE_CURRENT_SOURCE_DIR}/*)
    foreach(child ${children})
        if(IS_DIRECTORY ${child} AND EXISTS ${child}/CMakeLists.txt)
            add_subdirectory(${child})
        endif()
    endforeach()
endfunction()

# One test program per test folder, labelled with the folder; each test runs in a process of its own.
function(kv_test_folder label)
    file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    if(NOT sources)
        return()
    endif()
    set(exe test${label})
    add_executable(${exe} ${sources})
    target_link_libraries(${exe} PRIVATE KvTestSupport ${ARGN})
    target_compile_options(${exe} PRIVATE ${KV_WARNINGS})
    target_precompile_headers(${exe} REUSE_FROM KvTestSupport)
    gtest_discover_tests(${exe} DISCOVERY_MODE PRE_TEST PROPERTIES LABELS ${label}
                         ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

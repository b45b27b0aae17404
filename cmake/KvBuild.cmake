# Shared build helpers: every folder lists its own sources by globbing, so that adding a file never
# touches another folder's build file.

set(KV_WARNINGS -Wall -Wextra -Werror -Wno-missing-field-initializers)
# GCC 12's optimiser takes some of the standard library's own string copies (a literal joined to a
# temporary string, a literal pushed into a vector of strings) for overflows; there those two
# warnings are reported but do not stop the build.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    list(APPEND KV_WARNINGS -Wno-error=stringop-overflow -Wno-error=array-bounds)
endif()
# Sources name themselves by their path in the repository, in bug alerts and logs.
add_compile_options(-fmacro-prefix-map=${CMAKE_SOURCE_DIR}/=)
# Unique symbols would keep a library loaded after its last dlclose, and unloading must really undo
# what loading registered.
add_compile_options(-fno-gnu-unique)

option(KV_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(KV_TSAN "Build with ThreadSanitizer" OFF)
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

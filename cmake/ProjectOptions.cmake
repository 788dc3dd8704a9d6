# Warnings, sanitizers and helpers shared by every target.

add_compile_options(-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
                    -Wcast-align -Wunused -Woverloaded-virtual
                    -Wimplicit-fallthrough -Wformat=2
                    # designated initialisers of request structs leave defaulted members out
                    -Wno-missing-field-initializers)
if(VANTOR_WERROR)
    add_compile_options(-Werror)
endif()
# GCC 12 takes std::string concatenations with short literals for overlapping copies once it
# inlines them in optimised builds (GCC bug 105329, mended in GCC 13): a false report about its
# own library, silenced for that compiler only.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    add_compile_options(-Wno-restrict)
endif()

# A fuzz build instruments every library for coverage, not only the fuzz harnesses: libFuzzer
# steers by the edges of the code under test, and without them it sees only the harness. The
# fuzzer's own main is linked into the <name>_fuzz targets alone (fuzz/CMakeLists.txt).
if(VANTOR_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VANTOR_FUZZ)
    message(WARNING "VANTOR_FUZZ needs clang (CXX=clang++); no fuzz binaries are built")
endif()

if(VANTOR_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                        -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
    # GCC's -Wmaybe-uninitialized is unreliable under the sanitizers' instrumentation (its manual
    # says so): it reports values its own std::regex and std::function copy as uninitialised.
    # The plain and the clang builds keep the warning as an error.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        add_compile_options(-Wno-maybe-uninitialized)
    endif()
endif()

# vantor_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# A subsystem library whose headers are included as "<folder>/<file>.h" from the source root.
function(vantor_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_LIBS} PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()

# True in `result` when every name in the list is a target of this build, so that a test,
# benchmark or fuzz target is skipped in a build of some folders only.
function(vantor_targets_exist result)
    foreach(lib IN LISTS ARGN)
        if(lib MATCHES "^vantor_" AND NOT TARGET ${lib})
            set(${result} FALSE PARENT_SCOPE)
            return()
        endif()
    endforeach()
    set(${result} TRUE PARENT_SCOPE)
endfunction()

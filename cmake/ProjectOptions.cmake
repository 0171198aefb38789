# Compiler settings shared by every target of the project.

option(TAVRINEL_WARNINGS_AS_ERRORS "Treat compiler warnings as errors" ON)
option(TAVRINEL_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(TAVRINEL_FUZZERS "Build the libFuzzer targets (needs Clang)" OFF)
option(TAVRINEL_TESTS "Build the test programs under tests/ and register them with ctest" ON)
option(TAVRINEL_BENCHMARKS "Build the Google Benchmark programs under bench/" OFF)

set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_C_STANDARD 11)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

# Not optimised: the sanitized build exists to run the tests, which mostly wait for servers and
# displays; at -O1 it took 40% longer to compile, for tests a tenth faster.
if(TAVRINEL_SANITIZE)
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
endif()

# Coverage instrumentation for the fuzzers' guidance, in every library they reach.
if(TAVRINEL_FUZZERS AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Applies the project's warning set to one target, and gives it its include root (any further
# arguments describe that root: see tavrinel_include_root). Third-party code is never compiled
# with it.
function(tavrinel_target_defaults target)
    target_compile_options(${target} PRIVATE
        -Wall -Wextra -Wpedantic -Wshadow -Wimplicit-fallthrough -Wformat=2 -Wundef
        $<$<COMPILE_LANGUAGE:CXX>:-Wnon-virtual-dtor> $<$<COMPILE_LANGUAGE:CXX>:-Woverloaded-virtual>
        # Designated initialisers leave optional fields out on purpose.
        -Wno-missing-field-initializers
        # GCC 12's -Wrestrict misfires on std::string concatenation once inlined at -O2 and above
        # (a known false positive of that release), which would fail every optimised build with
        # warnings as errors.
        $<$<AND:$<CXX_COMPILER_ID:GNU>,$<VERSION_LESS:$<CXX_COMPILER_VERSION>,13>>:-Wno-restrict>)
    if(TAVRINEL_WARNINGS_AS_ERRORS)
        target_compile_options(${target} PRIVATE -Werror)
    endif()
    tavrinel_include_root(${target} ${ARGN})
endfunction()

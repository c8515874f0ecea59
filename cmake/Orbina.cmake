# Every .cpp below the calling folder, leaving out subfolders that hold a CMakeLists.txt of their
# own (a library or test executable of their own).
function(orbina_own_sources out)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
    file(GLOB_RECURSE lists CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
    foreach(list IN LISTS lists)
        get_filename_component(dir ${list} DIRECTORY)
        list(FILTER srcs EXCLUDE REGEX "^${dir}/")
    endforeach()
    set(${out} ${srcs} PARENT_SCOPE)
endfunction()

# orbina_library(<target> [DEPS <libs...>])
# A library made of every .cpp in the calling folder (subfolders included, unless they have a
# CMakeLists.txt of their own); its headers are included relative to src/
# (e.g. #include "platform/runtime/Task.h").
function(orbina_library target)
    cmake_parse_arguments(ARG "" "" "DEPS;SOURCES" ${ARGN})
    if(ARG_SOURCES)
        set(srcs ${ARG_SOURCES})
    else()
        orbina_own_sources(srcs)
    endif()
    add_library(${target} STATIC ${srcs})
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    if(ARG_DEPS)
        target_link_libraries(${target} PUBLIC ${ARG_DEPS})
    endif()
endfunction()

# orbina_test_timeout(<out> <seconds>)
# The time after which ctest stops a test case as hung. The sanitizer builds are instrumented and,
# but for the fuzz one, unoptimised: a case that is busy computing (a whole hub run drawing its
# frames, a physics scene stepped to rest) takes about ten times its release time there, and two or
# three times that again when a full parallel run shares the machine, so their limit is three times
# as long.
function(orbina_test_timeout out seconds)
    if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=")
        math(EXPR seconds "${seconds} * 3")
    endif()
    set(${out} ${seconds} PARENT_SCOPE)
endfunction()

# orbina_test(<target> [DEPS <libs...>] [ENVIRONMENT <VAR=value...>])
# One test executable made of every .cpp in the calling folder; each test case runs in its own
# process under ctest, so static state never leaks from one case into the next. Each case carries
# its executable's name as a label (ctest -L '^download_tests$').
function(orbina_test target)
    cmake_parse_arguments(ARG "" "" "DEPS;ENVIRONMENT" ${ARGN})
    orbina_own_sources(srcs)
    add_executable(${target} ${srcs})
    target_link_libraries(${target} PRIVATE ${ARG_DEPS} orbina_test_support GTest::gmock GTest::gtest_main)
    orbina_test_timeout(timeout 120)
    if(ARG_ENVIRONMENT)
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS ${target}
                             ENVIRONMENT "${ARG_ENVIRONMENT}")
    else()
        gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${timeout} LABELS ${target})
    endif()
endfunction()

# A test that opens the native physics library by name: it finds the library on its run path. Under
# AddressSanitizer dlopen is intercepted and searches the sanitizer runtime's paths instead of the
# executable's, so there the library's folder is given through the loader's environment as well.
function(orbina_native_physics_test target)
    cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
    if(CMAKE_CXX_FLAGS MATCHES "-fsanitize=address")
        orbina_test(${target} DEPS ${ARG_DEPS}
            ENVIRONMENT "LD_LIBRARY_PATH=${PROJECT_BINARY_DIR}/native/liquidfundll")
    else()
        orbina_test(${target} DEPS ${ARG_DEPS})
    endif()
    set_target_properties(${target} PROPERTIES BUILD_RPATH $<TARGET_FILE_DIR:liquidfundll>)
    add_dependencies(${target} liquidfundll)
endfunction()

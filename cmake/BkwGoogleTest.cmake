# GoogleTest for the tests. A native build uses the installed package (libgtest-dev). A cross
# build has no GoogleTest for its target, so it builds one from the sources Debian's googletest
# package ships, with the same toolchain, and lets find_package(GTest) find those targets.
if(CMAKE_CROSSCOMPILING)
    set(BKW_GTEST_FROM_SOURCE_DEFAULT ON)
else()
    set(BKW_GTEST_FROM_SOURCE_DEFAULT OFF)
endif()
option(BKW_GTEST_FROM_SOURCE "Build GoogleTest from BKW_GTEST_SOURCE_DIR"
       ${BKW_GTEST_FROM_SOURCE_DEFAULT})
set(BKW_GTEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")

if(BKW_GTEST_FROM_SOURCE AND NOT TARGET GTest::gtest)
    if(NOT EXISTS ${BKW_GTEST_SOURCE_DIR}/CMakeLists.txt)
        message(FATAL_ERROR "No GoogleTest sources in ${BKW_GTEST_SOURCE_DIR} "
                            "(Debian: apt-get install googletest)")
    endif()
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    if(WIN32)
        # GoogleTest's own Win32 locking instead of winpthreads, and with MSVC the same C
        # runtime DLL as the programs.
        set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
        set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
    endif()
    # Defines gtest and gtest_main, with the aliases GTest::gtest and GTest::gtest_main.
    # SYSTEM: its headers are system headers to the tests, so BKW's warnings stay BKW's own.
    add_subdirectory(${BKW_GTEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
    foreach(library IN ITEMS gtest gtest_main)
        target_compile_options(${library} PRIVATE -w)
    endforeach()
    # find_package(GTest) looks here before anywhere else; the targets exist already.
    file(WRITE ${CMAKE_FIND_PACKAGE_REDIRECTS_DIR}/gtest-config.cmake
         "# GoogleTest built from ${BKW_GTEST_SOURCE_DIR} in this build.\n")
endif()

# Cross builds list their tests when CTest runs, under the emulator, so building needs no Wine.
if(CMAKE_CROSSCOMPILING)
    set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
endif()

# GoogleTest for the cross build: Debian ships its sources, not a MinGW
# build of it, so the first configure makes one from /usr/src/googletest
# with this build's toolchain and build type and installs it into GTest_ROOT
# (the win32 preset names a folder of the build directory), with the port
# settings beside this file in place of its own empty ones. find_package
# then finds it as it finds the system's natively.
if(NOT GTest_ROOT)
    message(FATAL_ERROR "GTest_ROOT is not set: the folder GoogleTest for MinGW goes to (the win32 preset sets it)")
endif()
set(offtide_gtest_port ${CMAKE_CURRENT_LIST_DIR}/gtest/internal/custom/gtest-port.h)
set(offtide_gtest_installed_port ${GTest_ROOT}/include/gtest/internal/custom/gtest-port.h)
if(NOT EXISTS ${GTest_ROOT}/lib/cmake/GTest/GTestConfig.cmake
   OR ${offtide_gtest_port} IS_NEWER_THAN ${offtide_gtest_installed_port}
   # Built with the toolchain's flags (RTTI or not), so made again when they change.
   OR ${CMAKE_TOOLCHAIN_FILE} IS_NEWER_THAN ${GTest_ROOT}/lib/cmake/GTest/GTestConfig.cmake)
    message(STATUS "Building GoogleTest for MinGW into ${GTest_ROOT}")
    set(offtide_gtest_build ${CMAKE_BINARY_DIR}/googletest-build)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -S /usr/src/googletest -B ${offtide_gtest_build} -G ${CMAKE_GENERATOR}
                --toolchain ${CMAKE_TOOLCHAIN_FILE}
                -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
                -DCMAKE_INSTALL_PREFIX=${GTest_ROOT}
                -DCMAKE_PROJECT_INCLUDE=${CMAKE_CURRENT_LIST_DIR}/project.cmake
                # Workaround: optimised at the link like the tests (its
                # CMake version predates that policy), since MinGW's ld
                # fails on an LTO object beside a plain one that defines the
                # same template member ("multiple definition ... symbol from
                # plugin", as in mingw-w64 bug 829 on SourceForge). It can
                # go once such a mixed link succeeds.
                -DCMAKE_POLICY_DEFAULT_CMP0069=NEW
                -DBUILD_GMOCK=OFF -Dgtest_disable_pthreads=ON
        OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    execute_process(COMMAND ${CMAKE_COMMAND} --build ${offtide_gtest_build} --target install
                    OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
    file(COPY_FILE ${offtide_gtest_port} ${offtide_gtest_installed_port})
endif()
# The toolchain looks for the target's packages under its find roots only.
list(APPEND CMAKE_FIND_ROOT_PATH ${GTest_ROOT})

# Cross build of the 32-bit Windows program with Debian's MinGW-w64 (i686,
# win32 thread model). Test programs run under Wine through tools/wine/run.sh,
# each in a prefix inside the build directory.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86)

set(OFFTIDE_MINGW_TRIPLE i686-w64-mingw32)
# The -win32 names pin the thread model, whatever the alternatives point at:
# it needs no winpthread DLL.
find_program(CMAKE_C_COMPILER NAMES ${OFFTIDE_MINGW_TRIPLE}-gcc-win32 ${OFFTIDE_MINGW_TRIPLE}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${OFFTIDE_MINGW_TRIPLE}-g++-win32 ${OFFTIDE_MINGW_TRIPLE}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${OFFTIDE_MINGW_TRIPLE}-windres REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${OFFTIDE_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# libgcc and libstdc++ linked in, so an .exe needs only Windows' own DLLs.
# Built for size: each function and datum in a section of its own, so the
# linker can drop what nothing refers to; release programs stripped.
# Without exceptions, the program's and the tests' code alike: none of it
# catches any, so an error the library raises ends in std::terminate
# either way; no unwind tables either, since nothing of ours unwinds.
set(CMAKE_CXX_FLAGS_INIT
    "-ffunction-sections -fdata-sections -fno-exceptions -fno-asynchronous-unwind-tables -fno-unwind-tables")
# A cache entry, since CMake adds its -O3 to a _RELEASE_INIT value; forced,
# so a build folder made with earlier flags takes these too. -Oz weighs
# size over speed further than -Os. A function called once stays a
# function: inlining the large ones (a window's handlers into its
# HandleMessage) makes the program larger here, not smaller. Without RTTI:
# nothing asks for a type at run time, and every class with virtual
# functions would carry its name and type description.
#
# A call's arguments pushed rather than stored into space the function
# reserves for them: a push is a few bytes shorter than a store. GCC
# stores them wherever it probes the stack (MinGW's -mstack-arg-probe), and
# it probes only a frame of 4000 bytes or more, one that could step over
# the guard page below Windows' stack in one go. A frame of ours (the
# tests' too) over 3 KiB stops the build instead (GCC's measure of a frame
# is approximate, hence the margin), so every frame still meets the guard
# page as the stack grows, without the probe. The stack kept aligned to 4
# bytes, as much as Windows itself promises a function, not 16: nothing in
# the program moves SSE data to or from the stack, and GCC aligns a frame
# itself where a variable needs more. Each call then pushes no padding.
set(CMAKE_CXX_FLAGS_RELEASE
    "-Oz -fno-inline-functions-called-once -fno-rtti -mno-stack-arg-probe -mno-accumulate-outgoing-args -mpreferred-stack-boundary=2 -Werror=frame-larger-than=3072 -DNDEBUG"
    CACHE STRING "Flags of release builds: optimised for size" FORCE)
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -Wl,--gc-sections")
# Release programs are also optimised as a whole at the link (LTO).
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_RELEASE ON)
set(CMAKE_INTERPROCEDURAL_OPTIMIZATION_MINSIZEREL ON)
# Workaround: GCC 12's LTO for MinGW stops with an internal compiler error
# (in binds_to_current_def_p, during the alias and dse passes) on the core's
# tests when it splits the program into partitions; the same error is
# reported for MinGW GCC 10 to 12 at -Os in msys2/MINGW-packages#11726 (no
# GCC bug number found). One partition avoids it. Remove once the MinGW GCC
# links core_tests.exe without it.
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s -flto-partition=one")
set(CMAKE_EXE_LINKER_FLAGS_MINSIZEREL_INIT "-s -flto-partition=one")

# ctest runs target programs through Wine, in a throwaway prefix of this
# build directory (made on first use), never in ~/.wine.
cmake_path(SET OFFTIDE_WINE_RUN NORMALIZE "${CMAKE_CURRENT_LIST_DIR}/../tools/wine/run.sh")
set(CMAKE_CROSSCOMPILING_EMULATOR "${OFFTIDE_WINE_RUN};${CMAKE_BINARY_DIR}/wine/tests")

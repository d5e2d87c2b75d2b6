# offtide.exe stays one file that runs on a bare Windows: it imports only
# DLLs that come with Windows itself (no MinGW runtime DLL beside it), and it
# stays within its size budget: the file without its resource section, the
# code and data the program is made of, not the icons and pictures. Its header names WINDOWS_VERSION as the
# oldest Windows it runs on (subsystem and OS version alike), and no older
# one than the functions it imports came with. Prints the size and the
# imports. Run as
#   cmake -DOBJDUMP=... -DPROGRAM=... -DWINDOWS_VERSION=6.0 [-DMAX_CODE_BYTES=...] -P exe_check.cmake
# (no budget for builds that keep their symbols)

cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP PROGRAM WINDOWS_VERSION)
    if(NOT ${var})
        message(FATAL_ERROR "${var} not given")
    endif()
endforeach()

# The Windows DLLs a Win32 program like this may need; anything else (the
# MinGW runtime's libstdc++-6, libgcc_s_dw2-1, libwinpthread-1, ...) would
# have to be shipped with it.
set(windows_dlls
    kernel32 user32 gdi32 advapi32 comctl32 comdlg32 shell32 ole32 oleaut32
    uxtheme version msvcrt ntdll shlwapi winmm iphlpapi)

execute_process(COMMAND "${OBJDUMP}" -p "${PROGRAM}"
                OUTPUT_VARIABLE headers RESULT_VARIABLE failed ERROR_VARIABLE error)
if(failed)
    message(FATAL_ERROR "${OBJDUMP} -p ${PROGRAM} failed: ${error}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" imports "${headers}")
if(NOT imports)
    message(FATAL_ERROR "no imported DLLs found in ${PROGRAM}: is it a PE file?")
endif()

set(names "")
set(foreign "")
foreach(line IN LISTS imports)
    string(REGEX REPLACE "^DLL Name: *" "" dll "${line}")
    string(STRIP "${dll}" dll)
    list(APPEND names "${dll}")
    string(TOLOWER "${dll}" lower)
    string(REGEX REPLACE "\\.dll$" "" base "${lower}")
    if(NOT base IN_LIST windows_dlls)
        list(APPEND foreign "${dll}")
    endif()
endforeach()

# What the header says, against what was asked for.
foreach(field Subsystem OSystem)
    if(NOT headers MATCHES "Major${field}Version[ \t]+([0-9]+)\n[^\n]*Minor${field}Version[ \t]+([0-9]+)")
        message(FATAL_ERROR "no ${field} version in the header of ${PROGRAM}")
    endif()
    set(version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
    if(NOT version VERSION_EQUAL WINDOWS_VERSION)
        message(FATAL_ERROR "offtide.exe's header names Windows ${version} (${field}), not ${WINDOWS_VERSION}")
    endif()
endforeach()
# Functions an older Windows lacks, by the version that brought them: a
# header naming an older one would let that Windows start the program and
# fail on the missing import.
set(newer_imports "GetTimeFormatEx=6.0" "GetTickCount64=6.0" "GetIfTable2=6.0"
    "GetDpiForWindow=10.0" "GetSystemMetricsForDpi=10.0")
foreach(entry IN LISTS newer_imports)
    string(REPLACE "=" ";" entry "${entry}")
    list(GET entry 0 function)
    list(GET entry 1 since)
    if(headers MATCHES "[ \t]${function}\n" AND WINDOWS_VERSION VERSION_LESS since)
        message(FATAL_ERROR "offtide.exe imports ${function} of Windows ${since} but names Windows ${WINDOWS_VERSION}")
    endif()
endforeach()

file(SIZE "${PROGRAM}" size)
# The resource section's bytes in the file: its size rounded up to the
# header's file alignment.
execute_process(COMMAND "${OBJDUMP}" -h "${PROGRAM}" OUTPUT_VARIABLE sections RESULT_VARIABLE failed)
if(failed OR NOT sections MATCHES "\\.rsrc +([0-9a-f]+)")
    message(FATAL_ERROR "no resource section found in ${PROGRAM}")
endif()
set(resources_hex ${CMAKE_MATCH_1})
if(NOT headers MATCHES "FileAlignment[ \t]+([0-9a-f]+)")
    message(FATAL_ERROR "no file alignment in the header of ${PROGRAM}")
endif()
math(EXPR resources "(0x${resources_hex} + 0x${CMAKE_MATCH_1} - 1) / 0x${CMAKE_MATCH_1} * 0x${CMAKE_MATCH_1}")
math(EXPR code "${size} - ${resources}")
math(EXPR kib "${size} / 1024")
math(EXPR code_kib "${code} / 1024")
list(JOIN names ", " shown)
message(STATUS "offtide.exe: ${size} bytes (${kib} KiB), ${code} (${code_kib} KiB) without its ${resources} bytes of resources, imports ${shown}")

if(foreign)
    list(JOIN foreign ", " shown)
    message(FATAL_ERROR "offtide.exe imports DLLs that are not part of Windows: ${shown}")
endif()
if(MAX_CODE_BYTES AND code GREATER MAX_CODE_BYTES)
    message(FATAL_ERROR "offtide.exe is ${code} bytes without its resources, more than its budget of ${MAX_CODE_BYTES}")
endif()

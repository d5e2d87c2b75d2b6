# offtide.exe stays one file that runs on a bare Windows: it imports only
# DLLs that come with Windows itself (no MinGW runtime DLL beside it), and it
# stays within its size budget. Prints the size and the imports. Run as
#   cmake -DOBJDUMP=... -DPROGRAM=... [-DMAX_BYTES=...] -P exe_check.cmake
# (no budget for builds that keep their symbols)

cmake_minimum_required(VERSION 3.25)

foreach(var OBJDUMP PROGRAM)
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

file(SIZE "${PROGRAM}" size)
math(EXPR kib "${size} / 1024")
list(JOIN names ", " shown)
message(STATUS "offtide.exe: ${size} bytes (${kib} KiB), imports ${shown}")

if(foreign)
    list(JOIN foreign ", " shown)
    message(FATAL_ERROR "offtide.exe imports DLLs that are not part of Windows: ${shown}")
endif()
if(MAX_BYTES AND size GREATER MAX_BYTES)
    message(FATAL_ERROR "offtide.exe is ${size} bytes, more than its budget of ${MAX_BYTES}")
endif()

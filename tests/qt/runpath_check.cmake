# Fails when the program, as built or as installed, carries an RPATH or
# RUNPATH entry that is empty or not an absolute directory (the loader would
# then look for the Qt libraries in the current directory or next to the
# binary), or when the install lacks a file the desktop needs. Run as
#   cmake -DREADELF=... -DPROGRAM=... -DBUILD_DIR=... -DINSTALL_DIR=... -P runpath_check.cmake

cmake_minimum_required(VERSION 3.25)

foreach(var READELF PROGRAM BUILD_DIR INSTALL_DIR)
    if(NOT ${var})
        message(FATAL_ERROR "${var} not given")
    endif()
endforeach()

function(check_runpath binary)
    if(NOT EXISTS "${binary}")
        message(FATAL_ERROR "${binary} does not exist")
    endif()
    execute_process(COMMAND "${READELF}" -d "${binary}"
                    OUTPUT_VARIABLE dynamic RESULT_VARIABLE failed ERROR_VARIABLE error)
    if(failed)
        message(FATAL_ERROR "${READELF} -d ${binary} failed: ${error}")
    endif()
    string(REGEX MATCHALL "\\((RPATH|RUNPATH)\\)[^\n]*\\[[^]\n]*\\]" entries "${dynamic}")
    foreach(entry IN LISTS entries)
        string(REGEX REPLACE ".*\\[(.*)\\]$" "\\1" value "${entry}")
        message(STATUS "${binary}: ${entry}")
        if(value STREQUAL "" OR value MATCHES "^:|::|:$")
            message(FATAL_ERROR "${binary} has an empty search path entry: [${value}]")
        endif()
        string(REPLACE ":" ";" pieces "${value}")
        foreach(piece IN LISTS pieces)
            if(NOT piece MATCHES "^/")
                message(FATAL_ERROR "${binary} has a relative search path entry '${piece}': [${value}]")
            endif()
        endforeach()
    endforeach()
    if(NOT entries)
        message(STATUS "${binary}: no RPATH or RUNPATH")
    endif()
endfunction()

check_runpath("${PROGRAM}")

# Installing rewrites the search path, so look at an installed copy too.
file(REMOVE_RECURSE "${INSTALL_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${INSTALL_DIR}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "installing into ${INSTALL_DIR} failed: ${output}")
endif()
get_filename_component(name "${PROGRAM}" NAME)
check_runpath("${INSTALL_DIR}/bin/${name}")

# The same install gives the desktop what it needs: the program, its entry
# and the icon at every hicolor size.
set(expected bin/offtide share/applications/offtide.desktop)
foreach(size 16 32 48 64 128 256)
    list(APPEND expected share/icons/hicolor/${size}x${size}/apps/offtide.png)
endforeach()
foreach(file IN LISTS expected)
    if(NOT EXISTS "${INSTALL_DIR}/${file}")
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()
# Each icon is drawn at its own size, not one picture under every name.
foreach(size 48 256)
    file(READ "${INSTALL_DIR}/share/icons/hicolor/${size}x${size}/apps/offtide.png" header LIMIT 24 HEX)
    string(SUBSTRING "${header}" 32 16 dimensions)
    math(EXPR want "${size}" OUTPUT_FORMAT HEXADECIMAL)
    string(REPLACE "0x" "" want "${want}")
    string(LENGTH "${want}" length)
    math(EXPR pad "8 - ${length}")
    string(REPEAT "0" ${pad} zeros)
    if(NOT dimensions STREQUAL "${zeros}${want}${zeros}${want}")
        message(FATAL_ERROR "the ${size} px icon is ${dimensions} (hex width, height)")
    endif()
endforeach()
message(STATUS "installed: ${expected}")

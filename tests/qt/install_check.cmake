# Installs the build into a scratch prefix and fails when a file the desktop
# needs is missing: the program, its .desktop entry and the icon at every
# size of the hicolor theme. Run as
#   cmake -DBUILD_DIR=... -DINSTALL_DIR=... -P install_check.cmake

cmake_minimum_required(VERSION 3.25)

file(REMOVE_RECURSE "${INSTALL_DIR}")
execute_process(COMMAND "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${INSTALL_DIR}"
                RESULT_VARIABLE failed OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
    message(FATAL_ERROR "installing into ${INSTALL_DIR} failed: ${output}")
endif()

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

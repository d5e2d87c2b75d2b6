# Fails when the program, as built or as installed, carries an RPATH or
# RUNPATH entry that is empty or not an absolute directory: the loader would
# then look for the Qt libraries in the current directory or next to the
# binary. Run as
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

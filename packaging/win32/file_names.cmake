# Read by cpack once for each generator: offtide-<version>-setup.exe and
# offtide-<version>-win32.zip.
if(CPACK_GENERATOR STREQUAL "NSIS")
    set(CPACK_PACKAGE_FILE_NAME "offtide-${CPACK_PACKAGE_VERSION}-setup")
elseif(CPACK_GENERATOR STREQUAL "ZIP")
    set(CPACK_PACKAGE_FILE_NAME "offtide-${CPACK_PACKAGE_VERSION}-win32")
endif()

# Read by GoogleTest's own configure (CMAKE_PROJECT_INCLUDE) when the cross
# build makes it: its sources see the port settings here before its own
# empty ones, and get the Notification they are built with.
include_directories(BEFORE ${CMAKE_CURRENT_LIST_DIR})
add_compile_definitions(OFFTIDE_GTEST_NOTIFICATION_DEFINITION)

// GoogleTest's own place for a port's settings (its gtest-port.h includes
// this file), in the GoogleTest the cross build makes for MinGW.
//
// Workaround: GoogleTest 1.12's Notification, a helper of its threads, is
// built on std::mutex and std::condition_variable, which GCC 12's win32
// thread model does not have. With GTEST_HAS_NOTIFICATION_ set, a port
// provides the class: the headers only pass pointers to it, so users of
// GoogleTest see a declaration; GoogleTest's own sources get this one, on a
// Win32 manual-reset event. Remove it with a MinGW GCC of 13 or later,
// whose win32 thread model has C++11 threads for Windows Vista and later
// (GCC commit 9149a5b7, "Reimplement GNU threads library on native
// Windows").
#pragma once

#define GTEST_HAS_NOTIFICATION_ 1

namespace testing::internal {
class Notification;
}  // namespace testing::internal

#ifdef OFFTIDE_GTEST_NOTIFICATION_DEFINITION
#include <windows.h>

namespace testing::internal {

class Notification {
public:
    Notification() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    ~Notification() { CloseHandle(event_); }
    Notification(const Notification&) = delete;
    Notification& operator=(const Notification&) = delete;

    void Notify() { SetEvent(event_); }
    void WaitForNotification() { WaitForSingleObject(event_, INFINITE); }

private:
    HANDLE event_;
};

}  // namespace testing::internal
#endif

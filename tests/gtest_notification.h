// GoogleTest's Notification for GCC's win32 thread model, which has no
// std::mutex or std::condition_variable (GCC 12). With
// GTEST_HAS_NOTIFICATION_ set, gtest-port.h leaves the class to us: its
// headers only pass pointers to it, so users of GoogleTest see a
// declaration; GoogleTest's own sources get this one, built on a Win32
// manual-reset event.
#pragma once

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

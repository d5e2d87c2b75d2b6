// Message boxes go through this interface, so a test can record them
// instead of blocking in a modal loop.
#pragma once

#include <windows.h>

#include <string_view>

namespace offtide::win32 {

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void Show(HWND owner, std::string_view text) = 0;
};

// The real one: MessageBoxW with the program's title.
class MessageBoxSink final : public MessageSink {
public:
    void Show(HWND owner, std::string_view text) override;
};

}  // namespace offtide::win32

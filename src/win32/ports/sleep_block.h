// The system kept awake while the countdown counts. The system calls sit
// behind a small interface, so tests see what would be asked without
// asking it.
#pragma once

#include "core/power.h"

#include <windows.h>

#include <string>

namespace offtide::win32 {

// The calls that keep the system from sleeping.
class SleepCalls {
public:
    virtual ~SleepCalls() = default;
    // A power request with this reason, or nullptr where the system has
    // none (before Windows 7) or refuses one.
    virtual HANDLE CreatePowerRequest(const std::wstring& why) = 0;
    virtual bool SetSystemRequired(HANDLE request) = 0;
    virtual void ClearSystemRequired(HANDLE request) = 0;
    virtual void CloseRequest(HANDLE request) = 0;
    virtual void SetExecutionState(EXECUTION_STATE state) = 0;
};

// The real calls; the power request functions are looked up at run time.
class SystemSleepCalls final : public SleepCalls {
public:
    SystemSleepCalls();
    HANDLE CreatePowerRequest(const std::wstring& why) override;
    bool SetSystemRequired(HANDLE request) override;
    void ClearSystemRequired(HANDLE request) override;
    void CloseRequest(HANDLE request) override;
    void SetExecutionState(EXECUTION_STATE state) override;

private:
    using Create = HANDLE(WINAPI*)(PREASON_CONTEXT);
    using Change = BOOL(WINAPI*)(HANDLE, POWER_REQUEST_TYPE);
    Create create_ = nullptr;
    Change set_ = nullptr;
    Change clear_ = nullptr;
    // The reason's text, kept while a request may point at it.
    std::wstring why_;
};

// Sleep is held off with a power request (PowerRequestSystemRequired), or,
// where there is none, with the thread's execution state. The display may
// still blank and the screen still lock.
class Win32SleepBlock final : public SleepBlock {
public:
    explicit Win32SleepBlock(SleepCalls& calls) : calls_(calls) {}
    ~Win32SleepBlock() override { Release(); }
    void Hold(std::string_view why) override;
    void Release() override;

private:
    enum class Held { Nothing, Request, ExecutionState };
    SleepCalls& calls_;
    Held held_ = Held::Nothing;
    HANDLE request_ = nullptr;
};

}  // namespace offtide::win32

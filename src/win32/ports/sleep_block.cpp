#include "ports/sleep_block.h"

#include "text.h"

#include <utility>

namespace offtide::win32 {

SystemSleepCalls::SystemSleepCalls()
{
    // Windows 7 and later; older systems keep the execution state only.
    if (const HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        create_ = reinterpret_cast<Create>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerCreateRequest")));
        set_ = reinterpret_cast<Change>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerSetRequest")));
        clear_ = reinterpret_cast<Change>(
            reinterpret_cast<void (*)()>(GetProcAddress(kernel, "PowerClearRequest")));
    }
}

HANDLE SystemSleepCalls::CreatePowerRequest(const std::wstring& why)
{
    if (!create_ || !set_ || !clear_)
        return nullptr;
    why_ = why;
    REASON_CONTEXT context{};
    context.Version = POWER_REQUEST_CONTEXT_VERSION;
    context.Flags = POWER_REQUEST_CONTEXT_SIMPLE_STRING;
    context.Reason.SimpleReasonString = why_.data();
    const HANDLE request = create_(&context);
    return request == INVALID_HANDLE_VALUE ? nullptr : request;
}

bool SystemSleepCalls::SetSystemRequired(HANDLE request)
{
    return set_ && set_(request, PowerRequestSystemRequired);
}

void SystemSleepCalls::ClearSystemRequired(HANDLE request)
{
    if (clear_)
        clear_(request, PowerRequestSystemRequired);
}

void SystemSleepCalls::CloseRequest(HANDLE request)
{
    CloseHandle(request);
}

void SystemSleepCalls::SetExecutionState(EXECUTION_STATE state)
{
    SetThreadExecutionState(state);
}

void Win32SleepBlock::Hold(std::string_view why)
{
    if (held_ != Held::Nothing)
        return;
    request_ = calls_.CreatePowerRequest(Widen(why));
    if (request_ && calls_.SetSystemRequired(request_)) {
        held_ = Held::Request;
        return;
    }
    if (request_)
        calls_.CloseRequest(std::exchange(request_, nullptr));
    calls_.SetExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED);
    held_ = Held::ExecutionState;
}

void Win32SleepBlock::Release()
{
    switch (std::exchange(held_, Held::Nothing)) {
    case Held::Nothing:
        break;
    case Held::Request:
        calls_.ClearSystemRequired(request_);
        calls_.CloseRequest(std::exchange(request_, nullptr));
        break;
    case Held::ExecutionState:
        calls_.SetExecutionState(ES_CONTINUOUS);
        break;
    }
}

}  // namespace offtide::win32

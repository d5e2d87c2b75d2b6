#include "ports/single_instance.h"

#include "countdown.h"
#include "text.h"

namespace offtide::win32 {

std::string PackArguments(const std::vector<std::string>& args)
{
    std::string packed;
    for (const std::string& arg : args) {
        packed += arg;
        packed += '\0';
    }
    return packed;
}

std::optional<std::vector<std::string>> UnpackArguments(const COPYDATASTRUCT& data)
{
    if (data.dwData != kArgumentsCopyData || data.cbData > kMaxArgumentsBytes)
        return std::nullopt;
    if (data.cbData == 0)
        return std::vector<std::string>{};
    if (!data.lpData)
        return std::nullopt;
    const std::string_view bytes(static_cast<const char*>(data.lpData), data.cbData);
    if (bytes.back() != '\0')
        return std::nullopt;
    std::vector<std::string> args;
    std::size_t start = 0;
    while (start < bytes.size()) {
        const std::size_t end = bytes.find('\0', start);
        args.emplace_back(bytes.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

std::optional<std::string> UnpackAnswer(const COPYDATASTRUCT& data)
{
    if (data.dwData != kAnswerCopyData || data.cbData > kMaxArgumentsBytes)
        return std::nullopt;
    if (data.cbData == 0)
        return std::string();
    if (!data.lpData)
        return std::nullopt;
    return std::string(static_cast<const char*>(data.lpData), data.cbData);
}

bool AnswerWindow::Create()
{
    return CreateMessageOnly(kAnswerWindowClass);
}

LRESULT AnswerWindow::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == WM_COPYDATA) {
        // The first answer counts; this window lives for one hand-over.
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
        auto answer = data ? UnpackAnswer(*data) : std::nullopt;
        if (!answer || answer_)
            return FALSE;
        answer_ = std::move(answer);
        return TRUE;
    }
    return Default(msg, wParam, lParam);
}

bool SendAnswer(HWND from, HWND asker, std::string_view answer)
{
    // wParam comes from another process: only an answer window gets one.
    wchar_t name[64] = {};
    if (!asker || !GetClassNameW(asker, name, 64) || std::wstring_view(name) != kAnswerWindowClass)
        return false;
    if (answer.size() > kMaxArgumentsBytes)
        return false;
    COPYDATASTRUCT data{};
    data.dwData = kAnswerCopyData;
    data.cbData = static_cast<DWORD>(answer.size());
    data.lpData = answer.empty() ? nullptr : const_cast<char*>(answer.data());
    DWORD_PTR result = 0;
    // The asker's thread waits in its own SendMessage to us, which lets
    // this one in at once.
    return SendMessageTimeoutW(asker, WM_COPYDATA, reinterpret_cast<WPARAM>(from),
                               reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &result) != 0 &&
           result == TRUE;
}

InstanceLock::InstanceLock(const wchar_t* name) : name_(name)
{
    Make();
}

InstanceLock::~InstanceLock()
{
    if (mutex_)
        CloseHandle(mutex_);
}

void InstanceLock::Make()
{
    mutex_ = CreateMutexW(nullptr, FALSE, name_.c_str());
    first_ = !(mutex_ && GetLastError() == ERROR_ALREADY_EXISTS);
}

void InstanceLock::Retake()
{
    // Ours may be the last handle; then the mutex made next is new.
    if (mutex_)
        CloseHandle(mutex_);
    Make();
}

HWND FindRunningMainWindow()
{
    // The first start may hold the mutex a moment before its window exists.
    const std::wstring title = Widen(kProgramTitle);
    for (int attempt = 0; attempt < 50; ++attempt) {
        if (const HWND window = FindWindowW(kMainWindowClass, title.c_str()))
            return window;
        Sleep(100);
    }
    return nullptr;
}

std::optional<std::string> HandOver(HWND running, const std::vector<std::string>& args)
{
    AnswerWindow asker;
    if (!asker.Create())
        return std::nullopt;
    DWORD process = 0;
    GetWindowThreadProcessId(running, &process);
    // Only the foreground process may hand the foreground on.
    AllowSetForegroundWindow(process);
    const std::string packed = PackArguments(args);
    COPYDATASTRUCT data{};
    data.dwData = kArgumentsCopyData;
    data.cbData = static_cast<DWORD>(packed.size());
    data.lpData = packed.empty() ? nullptr : const_cast<char*>(packed.data());
    DWORD_PTR result = 0;
    // The answer comes in while this waits.
    if (!SendMessageTimeoutW(running, WM_COPYDATA, reinterpret_cast<WPARAM>(asker.Window()),
                             reinterpret_cast<LPARAM>(&data), SMTO_ABORTIFHUNG, 10000, &result) ||
        result != TRUE)
        return std::nullopt;
    return asker.Answer();
}

}  // namespace offtide::win32

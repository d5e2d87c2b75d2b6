#include "application.h"

#include "command_line.h"
#include "text.h"

#include <commctrl.h>

namespace offtide::win32 {

Application::Application(PowerControl& power, MessageSink& messages, SleepBlock* sleep,
                         NotifyCalls* notify)
    : warning_(notify ? std::optional<Win32Warning>(std::in_place, [this] { return form1_.Window(); }, *notify)
                      : std::nullopt),
      countdown_(power, sleep, warning_ ? &*warning_ : nullptr),
      form1_(countdown_, messages, form2_, form3_),
      form2_(countdown_, messages, form1_),
      messages_(messages)
{
    countdown_.SetObserver(&form1_);
}

Application::~Application()
{
    countdown_.SetObserver(nullptr);
}

bool Application::Create(std::vector<std::string> args)
{
    InitControlClasses();
    return form1_.Create(std::move(args)) && form2_.Create() && form3_.Create();
}

int Application::Run(int showCommand)
{
    form1_.Show(showCommand);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab, Enter and Escape in the two dialogs.
        if (form2_.Window() && IsDialogMessageW(form2_.Window(), &msg))
            continue;
        if (form3_.Window() && IsDialogMessageW(form3_.Window(), &msg))
            continue;
        if (messages_.DialogKeys(msg))
            continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return static_cast<int>(msg.wParam);
}

void InitControlClasses()
{
    INITCOMMONCONTROLSEX icc{};
    icc.dwSize = sizeof icc;
    icc.dwICC = ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES;
    InitCommonControlsEx(&icc);
}

std::vector<std::string> ArgumentsOf(std::wstring_view commandLine)
{
    const auto wide = SplitCommandLine<wchar_t>(commandLine);
    std::vector<std::string> args;
    for (std::size_t i = 1; i < wide.size(); ++i)
        args.push_back(Narrow(wide[i]));
    return args;
}

}  // namespace offtide::win32

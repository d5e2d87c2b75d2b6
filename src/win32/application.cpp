#include "application.h"

#include "command_line.h"
#include "text.h"

#include <commctrl.h>

namespace offtide::win32 {

Application::Application(PowerControl& power, MessageSink& messages, SleepBlock* sleep,
                         NotifyCalls* notify, const TriggerPorts& triggers, AccessibleNames* names)
    : warning_(notify ? std::optional<Win32Warning>(std::in_place, *notify) : std::nullopt),
      countdown_(power, sleep, warning_ ? &*warning_ : nullptr),
      mainWindow_(countdown_, messages, timeDialog_, aboutBox_, names),
      timeDialog_(countdown_, messages, mainWindow_, names),
      aboutBox_(names),
      messages_(messages)
{
    countdown_.SetObserver(&mainWindow_);
    if (warning_)
        warning_->SetWindow(mainWindow_);
    // Before the main window begins the command line, which may be a wait.
    countdown_.SetTriggerPorts(triggers);
}

Application::~Application()
{
    countdown_.SetObserver(nullptr);
}

bool Application::Create(std::vector<std::string> args)
{
    InitControlClasses();
    // The dialogs are made when first asked for: building them before the
    // main window is shown would put their fonts and controls in front of
    // its first frame.
    return mainWindow_.Create(std::move(args));
}

int Application::Run(int showCommand)
{
    mainWindow_.Show(showCommand);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        // Tab, Enter and Escape in the two dialogs.
        if (timeDialog_.Window() && IsDialogMessageW(timeDialog_.Window(), &msg))
            continue;
        if (aboutBox_.Window() && IsDialogMessageW(aboutBox_.Window(), &msg))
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

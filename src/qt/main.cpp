#include "countdown.h"
#include "logind_power.h"
#include "tform1.h"
#include "tform2.h"
#include "tform3.h"

#include <QApplication>
#include <QDBusConnection>
#include <QIcon>

#include <iostream>
#include <string>
#include <vector>

namespace {

// Prints the answer to --help or --version; true when there was one.
bool AnsweredInfo(offtide::StartupOutcome::Kind kind)
{
    switch (kind) {
    case offtide::StartupOutcome::Kind::ShowHelp:
        std::cout << offtide::UsageText();
        return true;
    case offtide::StartupOutcome::Kind::ShowVersion:
        std::cout << offtide::kVersionText << '\n';
        return true;
    default:
        return false;
    }
}

}  // namespace

int main(int argc, char* argv[])
{
    // --help and --version must work where there is no display, and Qt
    // aborts without one: ask the start-up before Qt looks for it.
    if (AnsweredInfo(offtide::InfoOption(std::vector<std::string>(argv + 1, argv + argc))))
        return 0;

    QApplication app(argc, argv);
    QGuiApplication::setDesktopFileName(QStringLiteral("offtide"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/offtide.ico")));

    std::vector<std::string> args;
    const QStringList arguments = QApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i)
        args.push_back(arguments[i].toStdString());

    LogindPower power(QDBusConnection::systemBus());
    offtide::Countdown countdown(power);

    TForm1 form1(countdown, args);
    if (!form1.Startup().diagnostic.empty())
        std::cerr << "offtide: " << form1.Startup().diagnostic << '\n';

    TForm2 form2(countdown);
    TForm3 form3;
    form1.SetDialogs(&form2, &form3);
    form1.show();
    return app.exec();
}

#include "application_startup.h"
#include "developer_mode.h"
#include "single_instance.h"
#include "termination_signals.h"
#include "translator.h"
#include "widget_dialogs.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Installed first, so that an early SIGTERM waits for the start-up instead of killing it.
    TerminationSignals terminationSignals;
    WidgetDialogs dialogs([](const QString &text) { return Translate(text); });
    Dialogs::install(&dialogs);
    // From the first box on, none may wait for an answer once the system ends the program.
    QObject::connect(
        &terminationSignals, &TerminationSignals::received, &app, [&dialogs] { dialogs.stopShowing(); });
    // Nothing is shown yet at this point; should a window be, it is kept painted.
    LoadDictionary([] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        if (std::any_of(windows.cbegin(), windows.cend(), [](const QWidget *w) { return w->isVisible(); }))
            QCoreApplication::processEvents();
    });

    int exitCode = 0;
    SingleInstance instance(QCoreApplication::applicationFilePath());
    switch (instance.claim()) {
    case SingleInstance::Claim::Ours:
        break;
    case SingleInstance::Claim::AnotherRunning:
        Dialogs::install(nullptr);
        return 0;
    case SingleInstance::Claim::Failed: {
        const QString why = Translate(QStringLiteral("The program cannot start: ")) + instance.errorText();
        qWarning("%s", qUtf8Printable(why));
        ShowMessage(why, Dialogs::Kind::Error);
        Dialogs::install(nullptr);
        return 1;
    }
    }

    DetectDeveloperMode();
    {
        ApplicationStartup startup;
        QObject::connect(&terminationSignals, &TerminationSignals::received, &startup,
            &ApplicationStartup::requestTermination);
        QObject::connect(
            &instance, &SingleInstance::activationRequested, &startup, &ApplicationStartup::showInFront);
        exitCode = startup.run();
    }
    SaveDictionary();
    Dialogs::install(nullptr);
    return exitCode;
}

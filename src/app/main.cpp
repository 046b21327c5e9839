#include "backoffice/screens.h"
#include "ordering/screens.h"
#include "platform/edgestyle.h"
#include "platform/windowrules.h"
#include "shell/maindata.h"
#include "shell/mainform.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    // Without TZ the C library looks up the zone file for every date-time
    // read from the database; name it once.
    if (qEnvironmentVariableIsEmpty("TZ"))
        qputenv("TZ", ":/etc/localtime");
    QApplication app(argc, argv);
    // Spreadsheet export writes numbers with the C library: keep a decimal point.
    setlocale(LC_NUMERIC, "C");
    QApplication::setApplicationName(QStringLiteral("TorvaShop"));
    // Every window fits its screen; frameless ones show their edge.
    kzo::installWindowRules();
    // Framed boxes keep their edge on a screen scaled by a fraction.
    kzo::installEdgeStyle();

    // The edition is the name the program was started as (argv[0], not the
    // resolved path: one executable serves every edition through symlinks).
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    registerOrderingScreens();
    registerBackofficeScreens();

    TMainData data;
    TMainForm form(&data, arguments);
    setMainForm(&form);
    form.FormCreate();
    if (form.exitCode() >= 0)
        return form.exitCode();
    if (form.windowTitle() == QLatin1String("exit")) {
        // A failed or abandoned start: the window is never shown.
        form.Exit1Click();
        return 0;
    }
    form.show();
    // The log-in window that had the keyboard is gone: the main window takes
    // it (a desktop's window manager would; a bare X server does not).
    form.activateWindow();
    return app.exec();
}

#include "shell/maindata.h"

#include <QApplication>
#include <clocale>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Spreadsheet export writes numbers with the C library: keep a decimal point.
    setlocale(LC_NUMERIC, "C");
    TMainData data;
    return 0;
}

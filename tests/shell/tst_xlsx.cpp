// The spreadsheet writer: values keep their types, the extension rule, a
// model's cells as a grid shows them.

#include "common/filecheck.h"
#include "platform/xlsx.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>

namespace {

// Column 0: an id shown as a looked-up name; column 1: a plain number;
// column 2: a decimal text; column 3: a caption for a letter.
class LookupModel : public QAbstractTableModel
{
public:
    // The model is a fixed grid of two rows and four columns, whatever the parent index, so
    // modelRows sees exactly two rows.
    int rowCount(const QModelIndex & = {}) const override { return 2; }
    int columnCount(const QModelIndex & = {}) const override { return 4; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        // The edit role gives the raw value: ids 7 and 8 in column 0, numbers 100 and 101 in
        // column 1, the same decimal text in column 2 and the letter in column 3. The display role
        // below gives what a grid shows for each of them.
        if (role == Qt::EditRole) {
            switch (i.column()) {
            case 0: return QVariant(qlonglong(7 + i.row()));
            case 1: return QVariant(qlonglong(100 + i.row()));
            case 2: return QVariant(QStringLiteral("1234.50000"));
            default: return QVariant(QStringLiteral("P"));
            }
        }
        if (role == Qt::DisplayRole) {
            switch (i.column()) {
            case 0: return i.row() == 0 ? QStringLiteral("Seven") : QStringLiteral("Eight");
            case 1: return QString::number(100 + i.row());
            case 2: return QStringLiteral("1.234,50");
            default: return QStringLiteral("Pending");
            }
        }
        // Every other role gives an invalid QVariant.
        return {};
    }
};

} // namespace

class TestXlsx : public QObject
{
    Q_OBJECT

private:
    // One temporary folder serves every test function, so each test writes under its own file
    // name.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // As the program does after creating the application.
        std::setlocale(LC_NUMERIC, "C");
        // Every file path below is built inside this folder, so nothing can run if it could not be
        // created.
        QVERIFY(m_dir.isValid());
    }

    void valuesKeepTheirTypes()
    {
        const QString path = m_dir.filePath(QStringLiteral("types.xlsx"));
        // There is one column per kind, so the header row has seven cells and head[6] is the Auto
        // column's title.
        const QList<kzo::XlsxColumn> cols{
            {QStringLiteral("Name"), kzo::XlsxKind::Text},   {QStringLiteral("Count"), kzo::XlsxKind::Integer},
            {QStringLiteral("Value"), kzo::XlsxKind::Money}, {QStringLiteral("Share"), kzo::XlsxKind::Number},
            {QStringLiteral("Day"), kzo::XlsxKind::Date},    {QStringLiteral("When"), kzo::XlsxKind::DateTime},
            {QStringLiteral("Any"), kzo::XlsxKind::Auto},
        };
        // Row one gives each kind a value. Row two is mostly null, with a negative money text and,
        // in the Auto column, a text that looks like a number.
        const QList<QVariantList> rows{
            {QStringLiteral("Grüße 0042"), qlonglong(42), QStringLiteral("1234.50000"), 0.25, QDate(2026, 12, 10),
             QDateTime(QDate(2026, 12, 10), QTime(9, 5, 7)), 3.5},
            {QVariant(), QVariant(), QStringLiteral("-0.10000"), QVariant(), QVariant(), QVariant(),
             QStringLiteral("007")},
        };
        kzo::writeXlsx(path, QStringLiteral("Data"), cols, rows);

        // The file is read back as JSON: the sheet's name and its rows of cells, each with a type,
        // value, format and bold flag.
        const QJsonObject sheet = filecheck::xlsxSheet(path);
        QCOMPARE(sheet.value("sheet").toString(), QStringLiteral("Data"));
        const QJsonArray r = sheet.value("rows").toArray();
        // Three rows: the header and the two data rows.
        QCOMPARE(r.size(), 3);
        const QJsonArray head = r[0].toArray();
        QCOMPARE(head[0].toObject().value("value").toString(), QStringLiteral("Name"));
        QCOMPARE(head[6].toObject().value("value").toString(), QStringLiteral("Any"));
        QVERIFY(head[0].toObject().value("bold").toBool());

        const QJsonArray one = r[1].toArray();
        QCOMPARE(one[0].toObject().value("type").toString(), QStringLiteral("str"));
        QCOMPARE(one[0].toObject().value("value").toString(), QStringLiteral("Grüße 0042"));
        QCOMPARE(one[1].toObject().value("type").toString(), QStringLiteral("int"));
        QCOMPARE(one[1].toObject().value("value").toInt(), 42);
        // The Money column was given the text "1234.50000" and comes back as a number, 1234.5, not
        // as that text.
        QVERIFY(one[2].toObject().value("type").toString() == QLatin1String("float"));
        QCOMPARE(one[2].toObject().value("value").toDouble(), 1234.5);
        // Only a part of the money format is checked, with contains rather than an exact match.
        QVERIFY(one[2].toObject().value("format").toString().contains(QLatin1String("#,##0.00")));
        QCOMPARE(one[3].toObject().value("value").toDouble(), 0.25);
        // A Date value is stored as a datetime at midnight: 2026-12-10 becomes
        // 2026-12-10T00:00:00.
        QCOMPARE(one[4].toObject().value("type").toString(), QStringLiteral("datetime"));
        QCOMPARE(one[4].toObject().value("value").toString(), QStringLiteral("2026-12-10T00:00:00"));
        QCOMPARE(one[5].toObject().value("type").toString(), QStringLiteral("datetime"));
        QCOMPARE(one[5].toObject().value("value").toString(), QStringLiteral("2026-12-10T09:05:07"));
        // In the Auto column, a double such as 3.5 becomes a number cell.
        QCOMPARE(one[6].toObject().value("type").toString(), QStringLiteral("float"));

        const QJsonArray two = r[2].toArray();
        // A null QVariant gives a cell of type none.
        QCOMPARE(two[0].toObject().value("type").toString(), QStringLiteral("none"));
        // "-0.10000" is read as the number -0.1.
        QCOMPARE(two[2].toObject().value("value").toDouble(), -0.1);
        // A text stays a text, leading zeros and all.
        QCOMPARE(two[6].toObject().value("type").toString(), QStringLiteral("str"));
        QCOMPARE(two[6].toObject().value("value").toString(), QStringLiteral("007"));
    }

    void decimalCommaLocaleStillWritesNumbers()
    {
        // The writer holds LC_NUMERIC at "C" while it writes, whatever the
        // program set; needs a decimal-comma locale on the machine.
        const char *candidates[] = {"de_DE.UTF-8", "de_DE.utf8", "nl_NL.UTF-8", "nl_NL.utf8", "fr_FR.UTF-8"};
        const char *found = nullptr;
        // The first locale that setlocale accepts is kept. setlocale returns null for a locale
        // that is not installed.
        for (const char *c : candidates)
            if (std::setlocale(LC_NUMERIC, c)) {
                found = c;
                break;
            }
        if (!found)
            QSKIP("no decimal-comma locale installed");
        const QString path = m_dir.filePath(QStringLiteral("comma.xlsx"));
        // Under these locales, C number formatting writes 1234.5 as "1234,5". The value read back
        // shows the file still holds 1234.5.
        kzo::writeXlsx(path, QStringLiteral("S"), {{QStringLiteral("N"), kzo::XlsxKind::Number}}, {{1234.5}});
        // After writing, the caller's locale must be back in place, exactly the name that was set.
        QCOMPARE(QString::fromLatin1(std::setlocale(LC_NUMERIC, nullptr)), QString::fromLatin1(found));
        // Back to "C" before reading the file and for the tests that follow, as initTestCase left
        // it.
        std::setlocale(LC_NUMERIC, "C");
        const QJsonArray r = filecheck::xlsxSheet(path).value("rows").toArray();
        QCOMPARE(r[1].toArray()[0].toObject().value("value").toDouble(), 1234.5);
    }

    // A screen's date pattern as the sheet's number format, so a date in
    // the file reads as it does on the screen.
    void datePatternsBecomeSheetFormats_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("format");
        // Qt's MM (month) becomes mm, and HH (24-hour hour) becomes hh. In "HH:mm" the minutes
        // stay mm, so the sheet tells month and minute apart by their place.
        QTest::newRow("day first, 24 hours") << "dd-MM-yyyy HH:mm"
                                             << "dd-mm-yyyy hh:mm";
        QTest::newRow("month names, seconds") << "d MMM yyyy HH:mm:ss"
                                              << "d mmm yyyy hh:mm:ss";
        // Qt's AP marker becomes AM/PM, which also turns the hour into a 12-hour one.
        QTest::newRow("12 hours") << "M/d/yy h:mm AP"
                                  << "m/d/yy h:mm AM/PM";
        QTest::newRow("dots") << "dd.MM.yy"
                              << "dd.mm.yy";
        // A literal quoted with single quotes in Qt, here 'T', becomes a double-quoted literal in
        // the sheet's format.
        QTest::newRow("quoted text") << "yyyy-MM-dd'T'HH:mm"
                                     << "yyyy-mm-dd\"T\"hh:mm";
    }
    void datePatternsBecomeSheetFormats()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, format);
        // The conversion is checked on its own first, then as it lands in a written cell.
        QCOMPARE(kzo::spreadsheetDateFormat(pattern), format);
        // Every data row writes to the same file name, so each run overwrites the last.
        const QString path = m_dir.filePath(QStringLiteral("dates.xlsx"));
        kzo::XlsxColumn column;
        column.title = QStringLiteral("When");
        column.kind = kzo::XlsxKind::DateTime;
        column.pattern = pattern;
        // The column's pattern is all that sets the cell's format. Its title and kind are filled
        // in field by field.
        kzo::writeXlsx(path, QStringLiteral("Dates"), {column}, {{QDateTime(QDate(2026, 12, 12), QTime(16, 52, 57))}});
        const QJsonArray rows = filecheck::xlsxSheet(path).value("rows").toArray();
        const QJsonObject cell = rows[1].toArray()[0].toObject();
        QCOMPARE(cell.value("type").toString(), QStringLiteral("datetime"));
        QCOMPARE(cell.value("format").toString(), format);
    }

    void extensionIsReplaced_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        // The part after the last dot of the file name is replaced, even in a name with spaces and
        // digits.
        QTest::newRow("csv") << "/tmp/Orderselection 10-12-2026 090507.csv"
                             << "/tmp/Orderselection 10-12-2026 090507.xlsx";
        QTest::newRow("none") << "/tmp/report"
                              << "/tmp/report.xlsx";
        QTest::newRow("upper case") << "/tmp/report.XLSX"
                                    << "/tmp/report.xlsx";
        QTest::newRow("dot in the folder") << "/tmp/v1.2/report"
                                           << "/tmp/v1.2/report.xlsx";
        // Anything after the last dot in the name counts as an extension, so "Reg.A" loses its
        // ".A" and becomes "Reg.xlsx".
        QTest::newRow("dot in the name") << "/tmp/StockReport - Reg.A"
                                         << "/tmp/StockReport - Reg.xlsx";
    }

    void extensionIsReplaced()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(kzo::withXlsxExtension(chosen), written);
    }

    void modelCellsAsTheGridShowsThem()
    {
        LookupModel m;
        // The second list picks model columns in output order (3, 0, 1, 2), and the third gives
        // each output column its kind. Text takes the display "Pending" over the edit "P". Auto
        // gives "Seven" for the id but the number 101 for column 1. Money takes the edit text
        // "1234.50000" over the display "1.234,50".
        const auto rows = kzo::modelRows(
            m, {3, 0, 1, 2}, {kzo::XlsxKind::Text, kzo::XlsxKind::Auto, kzo::XlsxKind::Auto, kzo::XlsxKind::Money});
        // There is one output row per model row.
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0][0], QVariant(QStringLiteral("Pending")));
        QCOMPARE(rows[0][1], QVariant(QStringLiteral("Seven"))); // looked up: the name
        QCOMPARE(rows[1][2], QVariant(qlonglong(101)));          // shown as is: the number
        QCOMPARE(rows[0][3], QVariant(QStringLiteral("1234.50000")));
    }

    void unwritableFileRaisesAndLeavesNothing()
    {
        // The folder does not exist, so the file cannot be created there.
        const QString path = m_dir.filePath(QStringLiteral("missing/folder/x.xlsx"));
        // One column with only a title and no rows is enough to reach the file, and the write must
        // throw XlsxError.
        QVERIFY_THROWS_EXCEPTION(kzo::XlsxError,
                                 kzo::writeXlsx(path, QStringLiteral("S"), {{QStringLiteral("A")}}, {}));
        QVERIFY(!QFile::exists(path));
        // Hidden files count too. No file whose name contains ".part" may remain anywhere in the
        // shared folder.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".part")).size(), 0);
    }
};

// QTEST_MAIN builds the application object and runs the private slots, initTestCase first.
QTEST_MAIN(TestXlsx)
#include "tst_xlsx.moc"

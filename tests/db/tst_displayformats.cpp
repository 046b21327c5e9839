/*
 * Checks the locale-dependent text helpers: money, whole numbers, dates and date-times, stored
 * decimals, and the reading of typed numbers back into plain stored form. Each test row sets
 * QLocale's default from its locale column and then calls a helper that takes no locale, so the
 * rows check that the helpers follow the default locale. The stored-number test also feeds each
 * shown text back through numberText, so the show-and-read pair has to round-trip. cleanup puts
 * the C locale back after every row, so no row's locale carries into the next one.
 */
#include "db/displayformats.h"
#include "db/typedtext.h"

#include <QLocale>
#include <QtTest>

class TestDisplayFormats : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test row, so a failing row cannot leave its locale as the default for the
    // next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void money_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("expected");
        // The amount arrives as text, as a stored decimal column gives it, and is still shown with
        // two decimals and the locale's grouping.
        QTest::newRow("thousands") << "en_GB" << QVariant(QStringLiteral("1234.5")) << QStringLiteral("\u20AC1,234.50");
        QTest::newRow("decimal comma") << "de_DE" << QVariant(1234.5) << QStringLiteral("\u20AC1.234,50");
        // The minus sign goes before the euro sign, not between the sign and the digits.
        QTest::newRow("negative") << "en_GB" << QVariant(-0.5) << QStringLiteral("-\u20AC0.50");
        // -0.004 rounds to 0.00 at two decimals, so no minus is shown and a tiny negative never
        // reads as -€0.00.
        QTest::newRow("rounds to zero: no minus") << "en_GB" << QVariant(-0.004) << QStringLiteral("\u20AC0.00");
        // en_US would give a dollar sign if the currency came from the locale. The euro sign
        // stays, and only the separators follow the locale.
        QTest::newRow("never the locale's currency")
            << "en_US" << QVariant(70819.55) << QStringLiteral("\u20AC70,819.55");
        // A QVariant that has the double type but no value stands for a NULL column, and it gives
        // empty text rather than €0.00.
        QTest::newRow("NULL") << "en_GB" << QVariant(QMetaType(QMetaType::Double)) << QString();
    }
    void money()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, amount);
        QFETCH(QString, expected);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(kzo::db::moneyText(amount), expected);
    }

    void numbersAndDates_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("number");
        QTest::addColumn<QString>("date");
        QTest::newRow("en_GB") << "en_GB"
                               << "2,345"
                               << "10/12/2026";
        // de_DE groups with a point and writes the short date with dots and a two-digit year, so
        // both expected texts differ from en_GB in shape.
        QTest::newRow("de_DE") << "de_DE"
                               << "2.345"
                               << "10.12.26";
    }
    void numbersAndDates()
    {
        QFETCH(QString, locale);
        QFETCH(QString, number);
        QFETCH(QString, date);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(kzo::db::wholeNumberText(2345), number);
        QCOMPARE(kzo::db::dateText(QDate(2026, 12, 10)), date);
        // Only the start of the date-time text is checked, so the time part's format is left to
        // the locale.
        QVERIFY(kzo::db::dateTimeText(QDateTime(QDate(2026, 12, 10), QTime(15, 30))).startsWith(date));
        // An invalid date gives empty text rather than a placeholder.
        QCOMPARE(kzo::db::dateText(QDate()), QString());
        // A date editor with dateFormat() shows what dateText writes.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 10), kzo::db::dateFormat()), date);
    }

    // Stored numbers as the screens show them, and the shown text read back
    // as a typed number: the stored number again, never rounded or cut at a
    // thousands separator.
    void storedNumbersShowAndReadBack_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("readBack");
        // Trailing zeros that the server pads onto a stored decimal are dropped, down to no
        // decimal point at all: 114.0000 shows as 114.
        QTest::newRow("padded decimals") << "en_GB" << QVariant(QStringLiteral("114.0000")) << "114"
                                         << "114";
        QTest::newRow("thousands") << "en_GB" << QVariant(QStringLiteral("1234.5000")) << "1,234.5"
                                   << "1234.5";
        QTest::newRow("every decimal kept") << "en_GB" << QVariant(QStringLiteral("0.12350")) << "0.1235"
                                            << "0.1235";
        QTest::newRow("negative") << "en_GB" << QVariant(QStringLiteral("-2350.2500")) << "-2,350.25"
                                  << "-2350.25";
        QTest::newRow("a double") << "en_GB" << QVariant(0.85) << "0.85"
                                  << "0.85";
        QTest::newRow("decimal comma") << "de_DE" << QVariant(QStringLiteral("1234.5000")) << "1.234,5"
                                       << "1234.5";
        // The C locale omits the group separator, so 2350.0000 shows as 2350 with no grouping.
        QTest::newRow("no grouping shown") << "C" << QVariant(QStringLiteral("2350.0000")) << "2350"
                                           << "2350";
        // A NULL string column shows as empty text, and empty text reads back as empty rather than
        // as 0.
        QTest::newRow("NULL") << "en_GB" << QVariant(QMetaType(QMetaType::QString)) << ""
                              << "";
    }
    void storedNumbersShowAndReadBack()
    {
        QFETCH(QString, locale);
        QFETCH(QVariant, stored);
        QFETCH(QString, shown);
        QFETCH(QString, readBack);
        QLocale::setDefault(QLocale(locale));
        // The expected shown text is the input to the read-back below, so each row checks the
        // helpers against each other as well as against fixed text.
        QCOMPARE(kzo::db::decimalText(stored), shown);
        QCOMPARE(kzo::db::numberText(shown), readBack);
    }

    // Numbers typed into a field that shows them grouped: the group
    // separator is read as one, a lone comma before other than three digits
    // as a decimal comma.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("number");
        QTest::newRow("grouped whole number") << "en_GB"
                                              << "2,350"
                                              << "2350";
        QTest::newRow("grouped, two groups") << "en_GB"
                                             << "-1,234,567"
                                             << "-1234567";
        QTest::newRow("grouped with decimals") << "en_GB"
                                               << "1,234.5"
                                               << "1234.5";
        QTest::newRow("decimal comma") << "en_GB"
                                       << "12,5"
                                       << "12.5";
        // Three digits follow the comma here, yet the number is 0.125: with only a zero before it,
        // the comma is read as a decimal comma and not as a group separator.
        QTest::newRow("decimal comma after a zero") << "en_GB"
                                                    << "0,125"
                                                    << "0.125";
        QTest::newRow("plain") << "en_GB"
                               << "2350"
                               << "2350";
        QTest::newRow("grouped in German") << "de_DE"
                                           << "2.350"
                                           << "2350";
        QTest::newRow("German decimals") << "de_DE"
                                         << "1.234,5"
                                         << "1234.5";
        // Only one digit follows the point, so even in de_DE the point is not taken as a group
        // separator and 12.5 stays 12.5.
        QTest::newRow("German point decimals") << "de_DE"
                                               << "12.5"
                                               << "12.5";
        // The C locale shows no grouping, so a comma is read as decimal even before three digits:
        // 2,350 becomes 2.35, and the trailing zero is dropped.
        QTest::newRow("no grouping: a decimal comma") << "C"
                                                      << "2,350"
                                                      << "2.35";
    }
    void typedNumbers()
    {
        QFETCH(QString, locale);
        QFETCH(QString, typed);
        QFETCH(QString, number);
        QLocale::setDefault(QLocale(locale));
        QCOMPARE(kzo::db::numberText(typed), number);
    }
};

QTEST_MAIN(TestDisplayFormats)
#include "tst_displayformats.moc"

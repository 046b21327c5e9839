#include "db/displayformats.h"

#include <QLocale>
#include <QtTest>

class TestDisplayFormats : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void money_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QVariant>("amount");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thousands") << "en_GB" << QVariant(QStringLiteral("1234.5")) << QStringLiteral("\u20AC1,234.50");
        QTest::newRow("decimal comma") << "de_DE" << QVariant(1234.5) << QStringLiteral("\u20AC1.234,50");
        QTest::newRow("negative") << "en_GB" << QVariant(-0.5) << QStringLiteral("-\u20AC0.50");
        QTest::newRow("rounds to zero: no minus") << "en_GB" << QVariant(-0.004) << QStringLiteral("\u20AC0.00");
        QTest::newRow("never the locale's currency")
            << "en_US" << QVariant(70819.55) << QStringLiteral("\u20AC70,819.55");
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
        QVERIFY(kzo::db::dateTimeText(QDateTime(QDate(2026, 12, 10), QTime(15, 30))).startsWith(date));
        QCOMPARE(kzo::db::dateText(QDate()), QString());
        // A date editor with dateFormat() shows what dateText writes.
        QCOMPARE(QLocale().toString(QDate(2026, 12, 10), kzo::db::dateFormat()), date);
    }
};

QTEST_MAIN(TestDisplayFormats)
#include "tst_displayformats.moc"

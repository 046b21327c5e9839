// The widget helpers the screens make their captions with.
#include "platform/widgethelpers.h"

#include <QLabel>
#include <QLineEdit>
#include <QWidget>
#include <QtTest>

class TestWidgetHelpers : public QObject
{
    Q_OBJECT

private slots:
    // A field's caption: a named plain-text label with the field as its buddy,
    // and the field named for a screen reader by the caption's words.
    void fieldCaptionNamesItsField_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("colon") << QStringLiteral("From :") << QStringLiteral("From");
        QTest::newRow("colon inside") << QStringLiteral("Until (incl.) : ") << QStringLiteral("Until (incl.)");
        QTest::newRow("shown ampersand") << QStringLiteral("Track && Trace code")
                                         << QStringLiteral("Track & Trace code");
        QTest::newRow("mnemonic") << QStringLiteral("&Search :") << QStringLiteral("Search");
        QTest::newRow("ampersand last") << QStringLiteral("Save &") << QStringLiteral("Save");
        QTest::newRow("padded marker") << QStringLiteral("Company") + QString(37, QLatin1Char(' ')) + QLatin1Char('+')
                                       << QStringLiteral("Company +");
        QTest::newRow("markup") << QStringLiteral("<b>Note</b>") << QStringLiteral("<b>Note</b>");
        QTest::newRow("plain") << QStringLiteral("Extra comments") << QStringLiteral("Extra comments");
    }
    void fieldCaptionNamesItsField()
    {
        QFETCH(QString, caption);
        QFETCH(QString, spoken);
        QWidget parent;
        auto *field = new QLineEdit(&parent);
        QLabel *label = kzo::fieldCaption(QStringLiteral("lblField"), caption, &parent, field);
        QCOMPARE(label->objectName(), QStringLiteral("lblField"));
        QCOMPARE(label->text(), caption);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->buddy(), field);
        QCOMPARE(field->accessibleName(), spoken);
    }
};

QTEST_MAIN(TestWidgetHelpers)
#include "tst_widgethelpers.moc"

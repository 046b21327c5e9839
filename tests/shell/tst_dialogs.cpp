#include "platform/themedwidgets.h"
#include "shell/dialogs.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void widths_data();
    void widths();
    void dialogsTakeTheWidthOfTheirText();
    void themed();
    void questionFocus_data();
    void questionFocus();
    void buttonsAnswer_data();
    void buttonsAnswer();
    void escapeClosesTheMessageButNotTheQuestion();
    void hooksAnswerWithoutAWindow();
    void waitNotices();

private:
    kzo::TTheme m_saved;
};

void TestDialogs::init()
{
    m_saved = kzo::theme();
}

void TestDialogs::cleanup()
{
    kzo::setTheme(m_saved);
    setMessageDialogHook({});
    setAskYesNoHook({});
}

void TestDialogs::widths_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("question");

    QTest::newRow("empty at 96") << 0 << 96 << 12 << 10;
    QTest::newRow("empty at 120") << 0 << 120 << 15 << 12;       // 12.5 -> even 12
    QTest::newRow("40 at 120") << 40 << 120 << 415 << 562;       // 562.5 -> even 562
    QTest::newRow("40 at 96") << 40 << 96 << 332 << 450;
    QTest::newRow("8 at 120") << 8 << 120 << 95 << 122;          // 122.5 -> even 122
    QTest::newRow("4 at 120") << 4 << 120 << 55 << 68;           // 67.5 -> even 68
    QTest::newRow("10 at 144") << 10 << 144 << 138 << 180;
    QTest::newRow("1 at 72") << 1 << 72 << 15 << 16;             // 15 and 15.75
    QTest::newRow("120 at 96") << 120 << 96 << 972 << 1330;      // wider than many screens
}

void TestDialogs::widths()
{
    QFETCH(int, chars);
    QFETCH(int, dpi);
    QFETCH(int, message);
    QFETCH(int, question);
    QCOMPARE(messageDialogWidth(chars, dpi), message);
    QCOMPARE(yesNoDialogWidth(chars, dpi), question);
}

void TestDialogs::dialogsTakeTheWidthOfTheirText()
{
    kzo::TTheme t = kzo::theme();
    t.DPISize = 120;
    kzo::setTheme(t);
    const QString text = QString(40, QLatin1Char('x'));

    auto message = createMessageDialog(nullptr, text);
    QCOMPARE(message->size(), QSize(415, 117));
    QCOMPARE(message->lblDisplay->text(), text);
    QVERIFY(!message->lblDisplay->wordWrap());
    QVERIFY(message->windowFlags() & Qt::FramelessWindowHint);

    auto question = createYesNoDialog(nullptr, text, false);
    QCOMPARE(question->size(), QSize(562, 172));
    QCOMPARE(question->lblDisplay->text(), text);
    QVERIFY(!question->lblDisplay->wordWrap());

    auto empty = createMessageDialog(nullptr, QString());
    empty->show();
    QVERIFY(QTest::qWaitForWindowExposed(empty.get()));
    QCOMPARE(empty->width(), 15); // no minimum width
}

void TestDialogs::themed()
{
    kzo::TTheme t;
    t.ColorWarningGradientStart = 0x0066FF;
    t.ColorWarningGradientStop = 0x0099FF;
    t.ColorButton = 0x374200;
    t.ColorButtonHot = 0x46C6A3;
    t.ColorButtonText = 0xFFFFFF;
    t.ColorButtonHotText = 0x404337;
    t.ShopFont = QStringLiteral("Arial");
    kzo::setTheme(t);

    auto checkButton = [&](const kzo::ThemedButton *b) {
        QCOMPARE(b->normalColor(), t.ColorButton);
        QCOMPARE(b->hotColor(), t.ColorButtonHot);
        QCOMPARE(b->textColor(), t.ColorButtonText);
        QCOMPARE(b->hotTextColor(), t.ColorButtonHotText);
        QCOMPARE(b->font().family(), t.ShopFont);
    };

    auto message = createMessageDialog(nullptr, QStringLiteral("Saved"));
    QCOMPARE(message->Panel->gradientStart(), t.ColorWarningGradientStart);
    QCOMPARE(message->Panel->gradientStop(), t.ColorWarningGradientStop);
    QCOMPARE(message->lblDisplay->font().family(), t.ShopFont);
    QVERIFY(message->lblDisplay->font().bold());
    checkButton(message->RzButton1);
    QCOMPARE(message->RzButton1->text(), QStringLiteral("OK"));

    auto question = createYesNoDialog(nullptr, QStringLiteral("Sure ?"), true);
    QCOMPARE(question->Panel->gradientStart(), t.ColorWarningGradientStart);
    QCOMPARE(question->Panel->gradientStop(), t.ColorWarningGradientStop);
    QCOMPARE(question->lblDisplay->font().family(), t.ShopFont);
    checkButton(question->cxButton1);
    checkButton(question->cxButton2);
    QCOMPARE(question->cxButton1->text(), QStringLiteral("&Yes"));
    QCOMPARE(question->cxButton2->text(), QStringLiteral("&No"));
}

void TestDialogs::questionFocus_data()
{
    QTest::addColumn<bool>("focusNo");
    QTest::addColumn<QString>("focused");
    QTest::newRow("focus on No") << true << QStringLiteral("cxButton2");
    QTest::newRow("focus on Yes") << false << QStringLiteral("cxButton1");
}

void TestDialogs::questionFocus()
{
    QFETCH(bool, focusNo);
    QFETCH(QString, focused);
    auto question = createYesNoDialog(nullptr, QStringLiteral("Delete this line ?"), focusNo);
    question->show();
    QVERIFY(QTest::qWaitForWindowActive(question.get()));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    // The other button is next in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget()->objectName() != focused);
}

void TestDialogs::buttonsAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    QTest::newRow("Yes") << QStringLiteral("cxButton1") << 1;
    QTest::newRow("No") << QStringLiteral("cxButton2") << 2;
}

void TestDialogs::buttonsAnswer()
{
    QFETCH(QString, button);
    QFETCH(int, result);
    auto question = createYesNoDialog(nullptr, QStringLiteral("Exit ?"), false);
    question->show();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    QTest::mouseClick(question->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), result);
}

void TestDialogs::escapeClosesTheMessageButNotTheQuestion()
{
    auto message = createMessageDialog(nullptr, QStringLiteral("Sorry, manual could not be found."));
    message->show();
    QVERIFY(QTest::qWaitForWindowActive(message.get()));
    QTest::keyClick(message.get(), Qt::Key_Escape);
    QVERIFY(!message->isVisible());

    auto question = createYesNoDialog(nullptr, QStringLiteral("Delete this line ?"), true);
    question->show();
    QVERIFY(QTest::qWaitForWindowActive(question.get()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(question->isVisible());
    QCOMPARE(question->result(), 0);

    // Enter answers with the focused button ("&No" here).
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), 2);
}

void TestDialogs::hooksAnswerWithoutAWindow()
{
    const auto windows = QApplication::topLevelWidgets().size();
    QList<qsizetype> windowsDuring;

    QStringList shown;
    setMessageDialogHook([&](const QString &text) {
        windowsDuring << QApplication::topLevelWidgets().size();
        shown << text;
    });
    ShowMessageDialog(nullptr, QStringLiteral("Contacts are repopulated"));
    QCOMPARE(shown, QStringList{QStringLiteral("Contacts are repopulated")});

    QList<bool> focus;
    setAskYesNoHook([&](const QString &text, bool focusNo) {
        windowsDuring << QApplication::topLevelWidgets().size();
        focus << focusNo;
        return text.startsWith(QLatin1Char('Y'));
    });
    QCOMPARE(AskYesNo(nullptr, QStringLiteral("Yes please"), true), true);
    QCOMPARE(AskYesNo(nullptr, QStringLiteral("No thanks"), false), false);
    QCOMPARE(focus, (QList<bool>{true, false}));
    QCOMPARE(windowsDuring, (QList<qsizetype>{windows, windows, windows}));
}

void TestDialogs::waitNotices()
{
    TdlgPatience *patience = dlgPatience();
    QCOMPARE(dlgPatience(), patience);
    QCOMPARE(patience->size(), QSize(500, 219));
    QVERIFY(patience->windowFlags() & Qt::WindowStaysOnTopHint);
    QVERIFY(!patience->isVisible());
    QStringList texts;
    for (const QLabel *l : patience->findChildren<QLabel *>())
        texts << l->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("One moment..  preparing....."), QStringLiteral("(60 seconds)")}));

    QWidget owner;
    owner.setGeometry(100, 100, 1000, 700);
    owner.show();
    TdlgProcessing processing(&owner);
    QVERIFY(processing.isVisible());
    QVERIFY(processing.isWindow());
    QCOMPARE(processing.size(), QSize(660, 136));
    QCOMPARE(processing.InfoLabel->text(), QStringLiteral("Please be patient while your order is being processed...."));
    const QPoint offCentre = processing.frameGeometry().center() - owner.frameGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2, qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

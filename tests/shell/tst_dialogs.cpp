/*
 * Checks the program's message box and yes/no question: their widths worked out from character
 * count and dpi, their sizes, theme colours and fonts, text contrast, and the focus and key
 * handling. It also checks the answer hooks that let a test reply without a window, the wait
 * notices, and the wrapping of long texts within the screen and the owner window. Further tests
 * cover the merging of news into a box already open and the reporting of database errors, where a
 * lost connection is told once and guardDb re-reads after a failure. init saves the theme and
 * cleanup restores it, removes every hook and stops watching any connection. Tests whose show call
 * blocks until the box closes act on the box from QTimer callbacks.
 */
#include "common/contrast.h"
#include "common/testdb.h"
#include "common/textfit.h"
#include "common/widgetlookup.h"
#include "db/transaction.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/editions.h"

#include <QApplication>
#include <QLabel>
#include <QScreen>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

// Each private slot is a test function that QTest runs with init before it and cleanup after it,
// once per data row. A _data slot supplies the rows of the function with the same name.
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
    void textReadsOnTheWarningColours_data();
    void textReadsOnTheWarningColours();
    void questionFocus_data();
    void questionFocus();
    void buttonsAnswer_data();
    void buttonsAnswer();
    void escapeClosesTheMessageButNotTheQuestion();
    void escapeAnswersNo_data();
    void escapeAnswersNo();
    void hooksAnswerWithoutAWindow();
    void waitNotices();
    void longTextsWrapWithinTheScreen_data();
    void longTextsWrapWithinTheScreen();
    void longTextsKeepAReadableWidth_data();
    void longTextsKeepAReadableWidth();
    void aBoxGrownByNewsStaysOnTheScreen();
    void theConnectionReadsFirstInASharedBox();
    void aFailureTheLossCausedIsToldOnce_data();
    void aFailureTheLossCausedIsToldOnce();
    void guardShowsTheErrorAndRefreshes();
    void aDialogIsAnsweredByItsNameBeforeAnyDialog();

private:
    // The theme in force before each test. Several tests replace the global theme, and cleanup
    // puts this one back.
    kzo::TTheme m_saved;
};

void TestDialogs::init()
{
    m_saved = kzo::theme();
}

// Restores the theme, removes every answer hook and stops watching the connection. Without this, a
// hook that captures a finished test's locals, or a test database that has been dropped, would
// reach the next test.
void TestDialogs::cleanup()
{
    kzo::setTheme(m_saved);
    kzo::answers::clear();
    watchConnectionForMessages(nullptr);
}

// The expected values fit message = (12 + 8 × chars) × dpi / 96 and question = (10 + 11 × chars) ×
// dpi / 96, with halves rounded to the even neighbour. For example, 40 characters at 120 dpi give
// 332 × 1.25 = 415 and 450 × 1.25 = 562.5, which is kept as 562.
void TestDialogs::widths_data()
{
    QTest::addColumn<int>("chars");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("message");
    QTest::addColumn<int>("question");

    QTest::newRow("empty at 96") << 0 << 96 << 12 << 10;
    QTest::newRow("empty at 120") << 0 << 120 << 15 << 12; // 12.5 -> even 12
    QTest::newRow("40 at 120") << 40 << 120 << 415 << 562; // 562.5 -> even 562
    QTest::newRow("40 at 96") << 40 << 96 << 332 << 450;
    QTest::newRow("8 at 120") << 8 << 120 << 95 << 122; // 122.5 -> even 122
    QTest::newRow("4 at 120") << 4 << 120 << 55 << 68;  // 67.5 -> even 68
    QTest::newRow("10 at 144") << 10 << 144 << 138 << 180;
    // At 72 dpi the factor is 0.75: the message gets 20 × 0.75 = 15, and the question gets 21 ×
    // 0.75 = 15.75, which rounds to 16.
    QTest::newRow("1 at 72") << 1 << 72 << 15 << 16;        // 15 and 15.75
    QTest::newRow("120 at 96") << 120 << 96 << 972 << 1330; // wider than many screens
}

void TestDialogs::widths()
{
    QFETCH(int, chars);
    QFETCH(int, dpi);
    QFETCH(int, message);
    QFETCH(int, question);
    // Both widths are compared exactly, so a change of one pixel in either formula fails the row.
    QCOMPARE(messageDialogWidth(chars, dpi), message);
    QCOMPARE(yesNoDialogWidth(chars, dpi), question);
}

void TestDialogs::dialogsTakeTheWidthOfTheirText()
{
    kzo::TTheme t = kzo::theme();
    // Sets 120 dpi, so the widths match the "40 at 120" row of widths_data: 415 for the message
    // and 562 for the question.
    t.DPISize = 120;
    kzo::setTheme(t);
    const QString text = QString(40, QLatin1Char('x'));

    auto message = createMessageDialog(nullptr, text);
    QCOMPARE(message->size(), QSize(415, 117));
    QCOMPARE(testui::child<QLabel>(message, "lblDisplay")->text(), text);
    QVERIFY(testui::child<QLabel>(message, "lblDisplay")->wordWrap());
    // The message box is built without a window frame.
    QVERIFY(message->windowFlags() & Qt::FramelessWindowHint);

    auto question = createYesNoDialog(nullptr, text, false);
    QCOMPARE(question->size(), QSize(562, 172));
    QCOMPARE(testui::child<QLabel>(question, "lblDisplay")->text(), text);
    QVERIFY(testui::child<QLabel>(question, "lblDisplay")->wordWrap());

    // "\r" breaks the line, as in every text of the program.
    const QString twoLines = QStringLiteral("The connection to the database server was lost.\rThe program connects "
                                            "again at your next action.");
    const QString shown = QStringLiteral("The connection to the database server was lost.\nThe program connects "
                                         "again at your next action.");
    // The label text is compared after conversion, so a caller who passes "\r" gets a real line
    // break in either box.
    QCOMPARE(testui::child<QLabel>(createMessageDialog(nullptr, twoLines), "lblDisplay")->text(), shown);
    QCOMPARE(testui::child<QLabel>(createYesNoDialog(nullptr, twoLines, true), "lblDisplay")->text(), shown);

    // The empty message is shown before its width is read. It keeps the 15 pixels of widths_data's
    // empty row at 120 dpi instead of being widened to a minimum.
    auto empty = createMessageDialog(nullptr, QString());
    empty->show();
    QVERIFY(QTest::qWaitForWindowExposed(empty.get()));
    QCOMPARE(empty->width(), 15); // no minimum width
}

void TestDialogs::themed()
{
    // Starts from a default-constructed theme, so only the fields set here are checked. setTheme
    // makes it the global theme that the dialogs are built from.
    kzo::TTheme t;
    t.ColorWarningGradientStart = 0x0066FF;
    t.ColorWarningGradientStop = 0x0099FF;
    t.ColorButton = 0x374200;
    t.ColorButtonHot = 0x46C6A3;
    t.ColorButtonText = 0xFFFFFF;
    t.ColorButtonHotText = 0x404337;
    t.ShopFont = QStringLiteral("Arial");
    kzo::setTheme(t);

    // Every button of both boxes must carry the theme's four button colours and its shop font.
    auto checkButton = [&](const kzo::ThemedButton *b) {
        QCOMPARE(b->normalColor(), t.ColorButton);
        QCOMPARE(b->hotColor(), t.ColorButtonHot);
        QCOMPARE(b->textColor(), t.ColorButtonText);
        QCOMPARE(b->hotTextColor(), t.ColorButtonHotText);
        QCOMPARE(b->font().family(), t.ShopFont);
    };

    // The message's panel takes the warning gradient, its label is bold in the shop font, and its
    // single button reads "OK".
    auto message = createMessageDialog(nullptr, QStringLiteral("Saved"));
    QCOMPARE(testui::child<kzo::GradientPanel>(message, "Panel")->gradientStart(), t.ColorWarningGradientStart);
    QCOMPARE(testui::child<kzo::GradientPanel>(message, "Panel")->gradientStop(), t.ColorWarningGradientStop);
    QCOMPARE(testui::child<QLabel>(message, "lblDisplay")->font().family(), t.ShopFont);
    QVERIFY(testui::child<QLabel>(message, "lblDisplay")->font().bold());
    checkButton(testui::child<kzo::ThemedButton>(message, "RzButton1"));
    QCOMPARE(testui::child<kzo::ThemedButton>(message, "RzButton1")->text(), QStringLiteral("OK"));

    // The question has a Yes and a No button, with & marking their keyboard accelerators.
    auto question = createYesNoDialog(nullptr, QStringLiteral("Sure ?"), true);
    QCOMPARE(testui::child<kzo::GradientPanel>(question, "Panel")->gradientStart(), t.ColorWarningGradientStart);
    QCOMPARE(testui::child<kzo::GradientPanel>(question, "Panel")->gradientStop(), t.ColorWarningGradientStop);
    QCOMPARE(testui::child<QLabel>(question, "lblDisplay")->font().family(), t.ShopFont);
    checkButton(testui::child<kzo::ThemedButton>(question, "cxButton1"));
    checkButton(testui::child<kzo::ThemedButton>(question, "cxButton2"));
    QCOMPARE(testui::child<kzo::ThemedButton>(question, "cxButton1")->text(), QStringLiteral("&Yes"));
    QCOMPARE(testui::child<kzo::ThemedButton>(question, "cxButton2")->text(), QStringLiteral("&No"));
}

// Each row is an edition name, and an unknown name is among them, so buildTheme must still give a
// theme whose warning colours pass.
void TestDialogs::textReadsOnTheWarningColours_data()
{
    QTest::addColumn<QString>("edition");
    // Red, the window colour, orange, blue-orange and black to red.
    for (const char *e : {"broltoshop", "kantrushop", "umboshop", "solverashop", "nosuchshop"})
        QTest::newRow(e) << QString::fromLatin1(e);
}

// The message and the question on the warning gradient of each theme: the
// text reads at both ends of it.
void TestDialogs::textReadsOnTheWarningColours()
{
    QFETCH(QString, edition);
    kzo::setTheme(editions::buildTheme(edition));
    auto message = createMessageDialog(nullptr, QStringLiteral("Saved"));
    auto question = createYesNoDialog(nullptr, QStringLiteral("Sure ?"), true);
    // Both boxes are shown and grabbed, because the check reads real pixels rather than theme
    // values.
    for (QDialog *dialog : {static_cast<QDialog *>(message.get()), static_cast<QDialog *>(question.get())}) {
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *label = testui::child<QLabel>(dialog, "lblDisplay");
        // Samples the background at the middle column, one pixel inside the top and bottom edges,
        // and compares it with the label's text colour.
        const QImage image = dialog->grab().toImage();
        const QColor text = label->palette().color(QPalette::WindowText);
        // A contrast ratio of at least 4.5 is required against both samples.
        for (const QColor &back :
             {image.pixelColor(image.width() / 2, 1), image.pixelColor(image.width() / 2, image.height() - 2)})
            QVERIFY2(testui::contrast(text, back) >= 4.5,
                     qPrintable(QStringLiteral("%1 on %2").arg(text.name(), back.name())));
    }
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
    // focusNo picks which button starts with the focus.
    auto question = createYesNoDialog(nullptr, QStringLiteral("Delete this line ?"), focusNo);
    question->show();
    // Waits for the window to become active, since QApplication::focusWidget reports the focus of
    // the active window only.
    QVERIFY(QTest::qWaitForWindowActive(question.get()));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    // The other button is next in the tab order.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Any name other than the starting one passes, so this only checks that Tab moves the focus
    // off it.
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
    // A real mouse click on the shown dialog closes it; Yes answers 1 and No answers 2.
    QTest::mouseClick(question->findChild<QPushButton *>(button), Qt::LeftButton);
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), result);
}

void TestDialogs::escapeClosesTheMessageButNotTheQuestion()
{
    auto message = createMessageDialog(nullptr, QStringLiteral("Sorry, manual could not be found."));
    message->show();
    QVERIFY(QTest::qWaitForWindowActive(message.get()));
    // Escape hides the message box.
    QTest::keyClick(message.get(), Qt::Key_Escape);
    QVERIFY(!message->isVisible());

    // Enter answers with the focused button ("&No" here).
    auto question = createYesNoDialog(nullptr, QStringLiteral("Delete this line ?"), true);
    question->show();
    QVERIFY(QTest::qWaitForWindowActive(question.get()));
    // Return goes to the focused widget, which is the No button because focusNo is true, so the
    // answer is 2.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!question->isVisible());
    QCOMPARE(question->result(), 2);
}

void TestDialogs::escapeAnswersNo_data()
{
    QTest::addColumn<bool>("focusNo");
    QTest::addColumn<QString>("tabs"); // Tab presses before Escape
    QTest::newRow("focus on Yes") << false << QString();
    QTest::newRow("focus on No") << true << QString();
    QTest::newRow("focus moved from No to Yes") << true << QStringLiteral("tab");
}

// AskYesNo runs the box modally and returns only after it closes. The key presses are therefore
// made from a zero-delay timer that fires inside that modal loop.
void TestDialogs::escapeAnswersNo()
{
    QFETCH(bool, focusNo);
    QFETCH(QString, tabs);
    // The question as the program asks it, answered by a key press on the
    // window that has the focus.
    QStringList focused;
    QTimer::singleShot(0, [&] {
        QWidget *question = QApplication::activeModalWidget();
        QVERIFY(question);
        QVERIFY(QTest::qWaitForWindowActive(question));
        // One Tab moves the focus from the starting button to the other one before Escape is
        // pressed.
        if (!tabs.isEmpty())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        focused << QApplication::focusWidget()->objectName();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    });
    QCOMPARE(AskYesNo(nullptr, QStringLiteral("Are you sure you want to empty your shopping cart ?"), focusNo), false);
    // The focused button was No when focusNo was true and no Tab was pressed, and Yes in the other
    // two rows; Escape answered false from either button.
    QCOMPARE(focused,
             QStringList{focusNo == tabs.isEmpty() ? QStringLiteral("cxButton2") : QStringLiteral("cxButton1")});
    // No modal window is left once AskYesNo has returned.
    QVERIFY(!QApplication::activeModalWidget());
}

void TestDialogs::hooksAnswerWithoutAWindow()
{
    // Counts the top-level widgets before any hook runs. Each hook records the count again, and
    // all three counts must equal it, so answering through a hook creates no window.
    const auto windows = QApplication::topLevelWidgets().size();
    QList<qsizetype> windowsDuring;

    QStringList shown;
    // A message hook receives the text. A yesOrNo hook receives the text and focusNo and returns
    // the answer, here true for a text that starts with 'Y'.
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) {
                          windowsDuring << QApplication::topLevelWidgets().size();
                          shown << text;
                      }));
    ShowMessageDialog(nullptr, QStringLiteral("Contacts are repopulated"));
    QCOMPARE(shown, QStringList{QStringLiteral("Contacts are repopulated")});

    QList<bool> focus;
    kzo::answers::set(kzo::answers::YesNo, kzo::answers::yesOrNo([&](const QString &text, bool focusNo) {
                          windowsDuring << QApplication::topLevelWidgets().size();
                          focus << focusNo;
                          return text.startsWith(QLatin1Char('Y'));
                      }));
    QCOMPARE(AskYesNo(nullptr, QStringLiteral("Yes please"), true), true);
    QCOMPARE(AskYesNo(nullptr, QStringLiteral("No thanks"), false), false);
    QCOMPARE(focus, (QList<bool>{true, false}));
    QCOMPARE(windowsDuring, (QList<qsizetype>{windows, windows, windows}));
}

void TestDialogs::waitNotices()
{
    // dlgPatience returns the same instance on every call, created hidden and kept on top, with a
    // fixed size and two label texts.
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
    // TdlgProcessing is visible as soon as it is constructed, as a separate window centred on its
    // owner to within 2 pixels of Manhattan distance.
    TdlgProcessing processing(&owner);
    QVERIFY(processing.isVisible());
    QVERIFY(processing.isWindow());
    QCOMPARE(processing.size(), QSize(660, 136));
    QCOMPARE(testui::child<QLabel>(processing, "InfoLabel")->text(),
             QStringLiteral("Please be patient while your order is being processed...."));
    const QPoint offCentre = processing.frameGeometry().center() - owner.frameGeometry().center();
    QVERIFY2(offCentre.manhattanLength() <= 2,
             qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
}

// A text far wider than the screen (a server message with what a write
// left) wraps: the box keeps within the screen it opens on, and grows
// downwards to hold the lines.
void TestDialogs::longTextsWrapWithinTheScreen_data()
{
    QTest::addColumn<QString>("text");
    const QString sentence =
        QStringLiteral("Lost connection to server during query; the stock of SKU ABC-123 stays moved. ");
    // Four sentences on one line, so the unwrapped width is far beyond the screen.
    QTest::newRow("one long line") << sentence.repeated(4).trimmed();
    // Paragraphs split by "\r" and "\r\r" must wrap and fit as well.
    QTest::newRow("lines") << (sentence + QStringLiteral("\r\r") + sentence.repeated(3) + QStringLiteral("\r")
                               + sentence);
}

void TestDialogs::longTextsWrapWithinTheScreen()
{
    QFETCH(QString, text);
    QWidget owner;
    owner.setGeometry(50, 50, 400, 300);
    owner.show();
    const QRect area = owner.screen()->availableGeometry();
    // Precondition of the test: the unwrapped width from messageDialogWidth must exceed the
    // available screen width, or the rows would not exercise wrapping at all.
    QVERIFY(messageDialogWidth(int(text.size()), kzo::theme().DPISize) > area.width());

    auto message = createMessageDialog(&owner, text);
    QVERIFY2(message->width() <= area.width() && message->height() <= area.height(),
             qPrintable(QStringLiteral("%1x%2 on %3x%4")
                            .arg(message->width())
                            .arg(message->height())
                            .arg(area.width())
                            .arg(area.height())));
    // The 40-character box was 117 high in dialogsTakeTheWidthOfTheirText; a wrapped text must
    // make the box taller than that.
    QVERIFY(message->height() > 117); // the wrapped lines need more than the design height
    message->show();
    QVERIFY(QTest::qWaitForWindowExposed(message.get()));
    // Every line of the text is in view, above the button.
    const int textHeight = testui::child<QLabel>(message, "lblDisplay")
                               ->heightForWidth(testui::child<QLabel>(message, "lblDisplay")->width());
    // heightForWidth gives the wrapped text's height at the label's actual width. Its bottom may
    // reach no further than 4 pixels below the top of the button.
    QVERIFY2(testui::child<QLabel>(message, "lblDisplay")->y() + textHeight
                 <= testui::child<kzo::ThemedButton>(message, "RzButton1")->y() + 4,
             qPrintable(QStringLiteral("text to %1, button at %2")
                            .arg(testui::child<QLabel>(message, "lblDisplay")->y() + textHeight)
                            .arg(testui::child<kzo::ThemedButton>(message, "RzButton1")->y())));

    // The question box gets the same checks, against its Yes button.
    auto question = createYesNoDialog(&owner, text, false);
    QVERIFY(question->width() <= area.width() && question->height() <= area.height());
    question->show();
    QVERIFY(QTest::qWaitForWindowExposed(question.get()));
    const int questionText = testui::child<QLabel>(question, "lblDisplay")
                                 ->heightForWidth(testui::child<QLabel>(question, "lblDisplay")->width());
    QVERIFY(testui::child<QLabel>(question, "lblDisplay")->y() + questionText
            <= testui::child<kzo::ThemedButton>(question, "cxButton1")->y() + 4);
}

// A long text (a read-back after a write cut short, a server's text) wraps
// at a readable line of 50 to 70 characters of the box's font, never wider
// than the main window it opens over, also at 150 % (144 dpi); the box grows
// downwards and every line stays in view above the buttons.
void TestDialogs::longTextsKeepAReadableWidth_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("dpi");
    QTest::addColumn<int>("windowWidth"); // the main window's
    QTest::addColumn<bool>("overDialog"); // asked from a dialog over the main window

    QTest::newRow("message at 96 dpi") << false << 96 << 1366 << false;
    QTest::newRow("message at 144 dpi") << false << 144 << 1366 << false;
    QTest::newRow("question at 96 dpi") << true << 96 << 1366 << false;
    QTest::newRow("question at 144 dpi") << true << 144 << 1366 << false;
    QTest::newRow("message over a narrow window") << false << 96 << 420 << false;
    QTest::newRow("question from a dialog over a narrow window") << true << 144 << 420 << true;
}

void TestDialogs::longTextsKeepAReadableWidth()
{
    QFETCH(bool, question);
    QFETCH(int, dpi);
    QFETCH(int, windowWidth);
    QFETCH(bool, overDialog);
    kzo::TTheme t = kzo::theme();
    t.DPISize = dpi;
    kzo::setTheme(t);
    // The main window's width varies by row. At 420 pixels the window is narrower than a readable
    // line, so the box has to keep within the window instead.
    QWidget window;
    window.setGeometry(20, 20, windowWidth, 500);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // A 651 × 284 dialog over the window; it is the owner, and is shown, only in the last row.
    QDialog dialog(&window);
    dialog.resize(651, 284);
    if (overDialog) {
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    }
    QWidget *owner = overDialog ? static_cast<QWidget *>(&dialog) : &window;
    const QString text = QStringLiteral(
        "The connection to the database server was lost.\rThe program connects again at your next action.\r\r"
        "Order 1042 was not shipped: its lines still hold 12 pieces of BRO-BR-003 and 4 pieces of BRO-DS-010, and "
        "the stock of Venlo Warehouse was not changed. Ship the order again once the connection is back.");

    std::unique_ptr<QDialog> box;
    if (question)
        box = createYesNoDialog(owner, text, true);
    else
        box = createMessageDialog(owner, text);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    auto *label = testui::child<QLabel>(box, "lblDisplay");
    const QRect area = box->screen()->availableGeometry();
    // The box is never wider than the main window or the screen, even when a dialog over the main
    // window is its owner.
    QVERIFY2(box->width() <= std::min(windowWidth, area.width()), qPrintable(QString::number(box->width())));
    // The 50 to 70 character line is required only when the window is at least 1000 pixels wide;
    // at 420 pixels the window's limit applies instead.
    if (windowWidth >= 1000) {
        // Room enough: the text wraps at 50 to 70 characters of its font.
        const int line = label->contentsRect().width();
        // averageCharWidth of the label's own font turns the line's pixel width into characters,
        // so the same check holds at 96 and 144 dpi.
        const int charWidth = QFontMetrics(label->font()).averageCharWidth();
        QVERIFY2(
            line >= 50 * charWidth && line <= 70 * charWidth,
            qPrintable(QStringLiteral("lines of %1 pixels, %2 characters").arg(line).arg(double(line) / charWidth)));
    }
    QVERIFY(box->height() <= area.height());
    // Nothing of the text is cut off or runs into the buttons.
    const QStringList faults = testshell::captionFaults(box.get());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

// News that comes while a box shows goes into that box; the box, grown to
// the width of the longer text, stays on the screen however close to the
// screen's edge its owner stands, so no line is cut off.
void TestDialogs::aBoxGrownByNewsStaysOnTheScreen()
{
    QWidget owner;
    // The owner stands at the left edge of the screen, so a box centred on it would reach past
    // that edge once widened.
    owner.setGeometry(0, 40, 300, 200);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    const QRect area = owner.screen()->availableGeometry();
    const QString news =
        QStringLiteral("The category \"Shoes\" is still there with 2 products linked to it. ").repeated(4).trimmed();
    // The news alone is wider than the screen when unwrapped, so the merged box has to wrap to
    // stay inside.
    QVERIFY(messageDialogWidth(int(news.size()), kzo::theme().DPISize) > area.width());
    QList<QRect> boxes;
    QStringList texts;
    // Records the frame and the text of each visible box named dlgMessage.
    const auto noteBox = [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("dlgMessage") && w->isVisible()) {
                boxes << w->frameGeometry();
                texts << testui::child<QLabel>(w, "lblDisplay")->text();
            }
    };
    // ShowMessageDialog("First") waits until its box closes, so everything else runs from timers.
    // After 50 ms the first snapshot is taken and the news is shown into the open box.
    QTimer::singleShot(50, &owner, [&] {
        noteBox();
        // Set before the second ShowMessageDialog, so the snapshot and the click on OK happen
        // whether that call returns at once or waits for the box.
        QTimer::singleShot(50, &owner, [&] {
            noteBox();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dlgMessage") && w->isVisible())
                    QTest::mouseClick(testui::child<kzo::ThemedButton>(w, "RzButton1"), Qt::LeftButton);
        });
        ShowMessageDialog(&owner, news); // while the first box shows
    });
    ShowMessageDialog(&owner, QStringLiteral("First"));
    // The second snapshot shows the news added to the open box after a blank line, not shown in a
    // second box.
    QCOMPARE(texts, (QStringList{QStringLiteral("First"), QStringLiteral("First\n\n") + news}));
    // Each recorded frame, title bar included, must lie inside the screen's available area.
    for (const QRect &box : boxes)
        QVERIFY2(area.contains(box),
                 qPrintable(QStringLiteral("box %1,%2 %3x%4 on %5x%6")
                                .arg(box.x())
                                .arg(box.y())
                                .arg(box.width())
                                .arg(box.height())
                                .arg(area.width())
                                .arg(area.height())));
}

// The connection's state that comes while a box shows (what a cut write
// left, read back once connected again) goes into that box as its first
// paragraph: the box reads in the order things happened.
void TestDialogs::theConnectionReadsFirstInASharedBox()
{
    QWidget owner;
    owner.setGeometry(100, 100, 600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowExposed(&owner));
    QString shown;
    // The first call blocks inside its box, so ShowConnectionBack runs from a timer while "Nothing
    // was renamed." is showing. A later timer then reads the text and clicks OK.
    QTimer::singleShot(50, &owner, [&] {
        QTimer::singleShot(50, &owner, [&] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->objectName() == QLatin1String("dlgMessage") && w->isVisible()) {
                    shown = testui::child<QLabel>(w, "lblDisplay")->text();
                    QTest::mouseClick(testui::child<kzo::ThemedButton>(w, "RzButton1"), Qt::LeftButton);
                }
        });
        ShowConnectionBack(&owner); // while the read-back shows
    });
    ShowMessageDialog(&owner, QStringLiteral("Nothing was renamed."));
    // The connection notice comes first, and the open box's own text follows it after a blank
    // line.
    QCOMPARE(shown, QStringLiteral("The connection to the database server is back.\n\nNothing was renamed."));
}

// A write cut short by a lost connection: the action's error (with what it
// left written), the main window's notice of the loss and the follow-up
// errors of the same loss make one message together.
void TestDialogs::aFailureTheLossCausedIsToldOnce_data()
{
    QTest::addColumn<bool>("leftSomething"); // the failed action has more to tell than the loss
    QTest::newRow("a write that left rows") << true;
    QTest::newRow("a read") << false;
}

void TestDialogs::aFailureTheLossCausedIsToldOnce()
{
    QFETCH(bool, leftSomething);
    testdb::Shop shop(QStringLiteral("dlg"));
    // MyISAM keeps rows without transactions, so a write cut between two inserts leaves the first
    // row in place.
    shop.run(QStringLiteral("CREATE TABLE note (id INT AUTO_INCREMENT PRIMARY KEY, what VARCHAR(20)) ENGINE=MyISAM"));
    kzo::db::Connection &conn = shop.conn();
    // A second connection to the same database issues the KILL.
    kzo::db::Connection other(QStringLiteral("dlg_other"));
    testdb::connect(other, shop.name());
    QStringList shown;
    // The hook collects every message instead of showing it. conn is then handed to
    // watchConnectionForMessages, which cleanup resets to null.
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) { shown << text; }));
    watchConnectionForMessages(&conn);
    // As the main window listens.
    QObject listener;
    // The connection is queued, so ShowConnectionLost runs only once processEvents is called
    // below, after ShowDbError has already been called.
    connect(
        &conn, &kzo::db::Connection::connectionLost, &listener, [] { ShowConnectionLost(nullptr); },
        Qt::QueuedConnection);
    // Looks up conn's server-side id and kills it from the other connection. The 50 ms wait gives
    // the server time before conn's next statement.
    const auto kill = [&] {
        QSqlQuery q = conn.exec(QStringLiteral("SELECT CONNECTION_ID()"));
        QVERIFY(q.next());
        other.execute(QStringLiteral("KILL ") + q.value(0).toString());
        QTest::qWait(50);
    };

    for (int round = 0; round < 2; ++round) { // a second loss after connecting again is told again
        shown.clear();
        try {
            if (leftSomething) {
                // Killed between the two writes of a table without transactions.
                kzo::db::Compensation undo{
                    {QStringLiteral("note")}, {}, [] { return QStringLiteral("The note stays written."); }};
                // The kill comes between the two inserts, so the second one fails. The single
                // message shown is then expected to carry the Compensation's text.
                kzo::db::writeAllOrNothing(conn, undo, [&] {
                    conn.execute(QStringLiteral("INSERT INTO note (what) VALUES ('x')"));
                    kill();
                    conn.execute(QStringLiteral("INSERT INTO note (what) VALUES ('y')"));
                });
            } else {
                kill();
                conn.exec(QStringLiteral("SELECT * FROM note"));
            }
            QFAIL("the statement should have failed");
        } catch (const kzo::db::DbError &e) {
            // The error must be classified as a lost connection.
            QVERIFY(e.isConnectionLost());
            ShowDbError(nullptr, e);
            // Screens that still show the text, and a dataset's report.
            ShowMessageDialog(nullptr, e.message().section(QStringLiteral("\r\r"), 0, 0));
        }
        try {
            // A follow-up statement on the lost connection. If it fails, its error belongs to the
            // same loss and must not add a message.
            conn.exec(QStringLiteral("SELECT 1"));
        } catch (const kzo::db::DbError &again) {
            ShowDbError(nullptr, again);
        }
        // Processing events twice lets the queued ShowConnectionLost run before the messages are
        // counted.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The action's error, its repeated first paragraph, any follow-up error and the main
        // window's notice must all end up as one message that starts with the connection-lost
        // text.
        QCOMPARE(shown.size(), 1);
        QVERIFY2(shown.first().startsWith(connectionLostText()), qPrintable(shown.first()));
        QCOMPARE(shown.first().contains(QLatin1String("The note stays written.")), leftSomething);
        // Reconnects, so that the second round checks that a new loss is told again.
        conn.open();
    }
    // With the connection back, a failure is shown as it is.
    shown.clear();
    try {
        // With the connection open again, the missing table is reported as a single message
        // carrying the server's text.
        conn.exec(QStringLiteral("SELECT * FROM absent"));
    } catch (const kzo::db::DbError &e) {
        ShowDbError(nullptr, e);
    }
    QCOMPARE(shown.size(), 1);
    QVERIFY2(shown.first().contains(QLatin1String("absent")), qPrintable(shown.first()));
}

void TestDialogs::guardShowsTheErrorAndRefreshes()
{
    QStringList shown;
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) { shown << text; }));
    QStringList steps;
    // guardDb runs the action and, when it succeeds, returns true without calling the refresh.
    QVERIFY(guardDb(
        nullptr, [&] { steps << QStringLiteral("act"); }, [&] { steps << QStringLiteral("refresh"); }));
    QCOMPARE(steps, QStringList{QStringLiteral("act")});
    QVERIFY(shown.isEmpty());
    steps.clear();
    // When the action throws, guardDb calls the refresh, shows only the action's error and returns
    // false; the exception thrown by the refresh does not escape.
    QVERIFY(!guardDb(
        nullptr,
        [&] {
            steps << QStringLiteral("act");
            throw kzo::db::DbError(QStringLiteral("Duplicate entry 'A-1' for key 'sku'"), {}, 1062);
        },
        [&] {
            steps << QStringLiteral("refresh");
            throw kzo::db::DbError(QStringLiteral("Table 'x' doesn't exist"), {}, 1146);
        }));
    // One message for the failure: the re-read's own failure is not told again.
    QCOMPARE(steps, (QStringList{QStringLiteral("act"), QStringLiteral("refresh")}));
    QCOMPARE(shown, QStringList{QStringLiteral("Duplicate entry 'A-1' for key 'sku'")});
    // A refused save in the user's words: the field's caption, not the column.
    shown.clear();
    // ShowDbError takes a map from column name to caption. The refused column 'description' is
    // reported by its caption, in a fixed sentence instead of the server's text.
    ShowDbError(nullptr, kzo::db::DbError(QStringLiteral("Data too long for column 'description' at row 1"), {}, 1406),
                {{QStringLiteral("description"), QStringLiteral("Name quicklist")}});
    QCOMPARE(shown,
             QStringList{
                 QStringLiteral("\"Name quicklist\" is longer than the shop database can store; nothing was saved.")});
}

// A test answers one dialog by its objectName and the rest together; an
// answer that replaces itself while it runs finishes as it began.
void TestDialogs::aDialogIsAnsweredByItsNameBeforeAnyDialog()
{
    QDialog named;
    named.setObjectName(QStringLiteral("dlgNamed"));
    QDialog other;
    other.setObjectName(QStringLiteral("dlgOther"));
    QStringList seen;
    // AnyDialog answers every dialog that has no answer of its own; it records the dialog's name
    // and returns 2.
    kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                          seen << QStringLiteral("any ") + d->objectName();
                          return 2;
                      }));
    // The named answer clears its own entry while it runs and still returns 1, so the replacement
    // affects only later calls.
    kzo::answers::set(QStringLiteral("dlgNamed"), kzo::answers::byDialog([&](QDialog *d) {
                          kzo::answers::set(QStringLiteral("dlgNamed"), {});
                          seen << QStringLiteral("own ") + d->objectName();
                          return 1;
                      }));
    // The named answer wins over AnyDialog for dlgNamed, and dlgOther falls through to AnyDialog.
    QCOMPARE(kzo::answers::runDialog(&named), 1);
    QCOMPARE(kzo::answers::runDialog(&other), 2);
    QCOMPARE(kzo::answers::runDialog(&named), 2); // its own answer removed itself
    QCOMPARE(
        seen,
        (QStringList{QStringLiteral("own dlgNamed"), QStringLiteral("any dlgOther"), QStringLiteral("any dlgNamed")}));
    // A message is answered as a message, not as any dialog.
    QStringList messages;
    kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([&](const QString &text) { messages << text; }));
    // Message hooks are separate from AnyDialog: ShowMessageDialog reaches only the message hook,
    // so seen stays at three entries.
    ShowMessageDialog(nullptr, QStringLiteral("Saved"));
    QCOMPARE(messages, QStringList{QStringLiteral("Saved")});
    QCOMPARE(seen.size(), 3);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

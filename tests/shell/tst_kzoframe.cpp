/*
 * Checks the base screen frame's back button, its closing hook and its layout. HostWindow and
 * RequestCounter count each kzo::CloseTabEvent that reaches a top-level window or a filtered
 * object, so the tests can tell where the button's request lands and when. The request is expected
 * queued, once, at the top-level window alone, and not at all from a frame standing on its own.
 * The closing hook is expected to allow closing. ScreenFrame puts an editor into the content
 * layout, so the layout test can check at two sizes that content stays above the 75 by 25 button
 * in the bottom-right corner.
 */
#include "common/widgetlookup.h"
#include "shell/kzoframe.h"

#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// A top-level window that counts the close requests it receives.
class HostWindow : public QWidget
{
public:
    int closeRequests = 0;

protected:
    // Accepts the close event by returning true, so it is counted and goes no further; every other
    // event takes the normal QWidget path, which the window needs to show and lay itself out.
    bool event(QEvent *e) override
    {
        if (e->type() == kzo::CloseTabEvent::EventType) {
            ++closeRequests;
            return true;
        }
        return QWidget::event(e);
    }
};

// Counts the requests that reach it.
class RequestCounter : public QObject
{
public:
    int requests = 0;

protected:
    // Returns false in every case, so the watched object still receives each event; the filter
    // only counts.
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == kzo::CloseTabEvent::EventType)
            ++requests;
        return false;
    }
};

// A screen that lays out a control of its own on the panel.
class ScreenFrame : public TfrmKZOFrame
{
public:
    // Made in a member initialiser, which runs after the TfrmKZOFrame constructor has finished, so
    // Panel can be its parent; the constructor body then puts it into the content layout.
    QTextEdit *editor = new QTextEdit(Panel);
    ScreenFrame() { contentLayout()->addWidget(editor); }
};

} // namespace

class TestKZOFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void backPostsOneCloseRequestToTheWindowAfterTheHandler();
    void frameWithoutWindowPostsNothing();
    void baseAllowsClosing();
    void backButtonStaysAtTheBottomRight_data();
    void backButtonStaysAtTheBottomRight();
};

void TestKZOFrame::backPostsOneCloseRequestToTheWindowAfterTheHandler()
{
    HostWindow host;
    auto *tabs = new QTabWidget(&host);
    (new QVBoxLayout(&host))->addWidget(tabs);
    auto *frame = new TfrmKZOFrame;
    tabs->addTab(frame, QStringLiteral("&1 Screen"));
    RequestCounter onTabs;
    tabs->installEventFilter(&onTabs);
    host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    // Starts at -1 so a lambda that never ran cannot pass as 0.
    int seenDuringClick = -1;
    connect(testui::child<kzo::ThemedButton>(frame, "btnSluiten"), &QPushButton::clicked, frame, [&] {
        // Runs after the frame's own handler: the request is queued, not delivered.
        seenDuringClick = host.closeRequests;
    });
    QTest::mouseClick(testui::child<kzo::ThemedButton>(frame, "btnSluiten"), Qt::LeftButton);

    QCOMPARE(seenDuringClick, 0);
    QCOMPARE(host.closeRequests, 0);
    // Flushing the posted events is what delivers the request: exactly one reaches the host.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(host.closeRequests, 1);
    QCOMPARE(onTabs.requests, 0); // only the top-level window is asked
    // A further round finds nothing more queued, so one click posts one request and not several.
    QCoreApplication::processEvents();
    QCOMPARE(host.closeRequests, 1);
}

// An unparented frame is itself the top-level widget: the filter on it counts no request, even
// after posted events are delivered.
void TestKZOFrame::frameWithoutWindowPostsNothing()
{
    TfrmKZOFrame frame;
    RequestCounter counter;
    frame.installEventFilter(&counter);
    frame.btnSluitenClick();
    QCoreApplication::sendPostedEvents();
    QCOMPARE(counter.requests, 0);
}

void TestKZOFrame::baseAllowsClosing()
{
    TfrmKZOFrame frame;
    bool allow = false;
    // A null sheet is accepted, and allow starts false so only the hook can have made it true.
    frame.TabSheetClosing(nullptr, allow);
    QVERIFY(allow);
}

void TestKZOFrame::backButtonStaysAtTheBottomRight_data()
{
    QTest::addColumn<bool>("withContent");
    QTest::newRow("base frame") << false;
    QTest::newRow("screen with a control") << true;
}

void TestKZOFrame::backButtonStaysAtTheBottomRight()
{
    QFETCH(bool, withContent);
    std::unique_ptr<TfrmKZOFrame> frame(withContent ? new ScreenFrame : new TfrmKZOFrame);
    // A subclass keeps the base frame's object name and back-button caption.
    QCOMPARE(frame->objectName(), QStringLiteral("frmKZOFrame"));
    QCOMPARE(testui::child<kzo::ThemedButton>(frame, "btnSluiten")->text(), QStringLiteral("Back (F5)"));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
    // Two sizes, so a button placed once at the first size would fail at the second.
    for (const QSize size : {QSize(1020, 730), QSize(1400, 900)}) {
        frame->resize(size);
        QCoreApplication::processEvents();
        // The panel fills the whole frame at each size.
        QCOMPARE(testui::child<kzo::GradientPanel>(frame, "Panel")->geometry(), frame->rect());
        const QRect button(testui::child<kzo::ThemedButton>(frame, "btnSluiten")->mapTo(frame.get(), QPoint(0, 0)),
                           testui::child<kzo::ThemedButton>(frame, "btnSluiten")->size());
        QCOMPARE(button.size(), QSize(75, 25));
        // At the bottom right, clear of the window's edge and the status bar below.
        QCOMPARE(button.bottomRight(), frame->rect().bottomRight() - QPoint(8, 8));
        if (withContent) {
            const QTextEdit *editor = static_cast<ScreenFrame *>(frame.get())->editor;
            // The editor ends above the button and still gets most of the height: at 730 pixels
            // high, more than 365.
            QVERIFY(editor->geometry().bottom() < button.top());
            QVERIFY(editor->height() > size.height() / 2);
        }
    }
}

QTEST_MAIN(TestKZOFrame)
#include "tst_kzoframe.moc"

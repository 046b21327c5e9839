// The customer details screen against a small shop: parameter edits stored
// when the grid is left or the tab closes, the shared parameter row left on
// the selected region, a region without a parameter row, the region grid,
// "Add Customer" as one transaction, refused values kept on their own
// region's row, typed numbers, two programs editing one row, and pictures.
#include "common/gridtyping.h"
#include "common/shopfixture.h"
#include "common/widgetlookup.h"
#include "db/query.h"
#include "ordering/customer.h"
#include "ordering/customerdetails.h"
#include "platform/answers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace cd = customerdetails;

namespace {

// Regions by navitrans_region descending: Netherlands (1), Cyprus (3), Belgium (2).
// Cyprus has no parameter row.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name, navitrans_region, country_nummer) VALUES
  (1, 'Netherlands', 'NL', 1), (2, 'Belgium', 'BE', 2), (3, 'Cyprus', 'CY', 3);
INSERT INTO jos_kzo_parameters (ID, klantNaam, ReportLine1, ToonCustomerRef) VALUES
  (1, 'Brolto NL', 'Line NL', 'J'), (2, 'Brolto BE', 'Line BE', 'J');
)SQL";

} // namespace

class TestCustomer : public QObject, public testshell::ShopFixture
{
    Q_OBJECT

    std::unique_ptr<TfrmCustomer> m_screen;
    QStringList m_plain;

    void openScreen(const QString &edition, int region)
    {
        m_session->setEdition(edition);
        m_session->setRegion(region);
        m_data->dbParameters->open();
        QVERIFY(m_data->dbParameters->locate(QStringLiteral("ID"), region > 0 ? region : 1));
        m_screen = std::make_unique<TfrmCustomer>(*m_data, *m_session);
        m_screen->Initialize();
    }
    kzo::PropertyGrid *details() { return testui::child<kzo::PropertyGrid>(m_screen, "CustomerDetails"); }
    void enter(const QString &field, const QString &typed) { testshell::enterLine(details(), field, typed); }
    bool focusRegion(int id) { return m_screen->Regions->locate(QStringLiteral("country_id"), id); }
    // The screen shown in an active window, so that clicks and keys reach it.
    void showScreen()
    {
        m_screen->resize(1100, 700);
        m_screen->show();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
    }
    QTableView *regionGrid() { return testui::child<QTableView>(m_screen, "cxGrid1"); }
    // A mouse click on a region's name in the region grid.
    void clickRegion(int row)
    {
        QTableView *v = regionGrid();
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 1)).center());
    }
    // Clicks into a line of the parameter grid, replaces its text by typing and ends with Return.
    void typeLine(const QString &field, const QString &typed)
    {
        auto *edit = qobject_cast<QLineEdit *>(details()->editor(field));
        QVERIFY2(edit, qPrintable(field));
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // The region row that is highlighted, and the region whose parameters the grid shows.
    QString highlightAndShown()
    {
        QStringList rows;
        for (const QModelIndex &i : regionGrid()->selectionModel()->selectedRows())
            rows << QString::number(i.row());
        return QStringLiteral("highlight %1, current %2, parameters of %3")
            .arg(rows.join(QLatin1Char(',')))
            .arg(regionGrid()->currentIndex().row())
            .arg(details()->text(QStringLiteral("ID")));
    }
    QString stored(const QString &sql) { return scalar(sql).toString(); }
    // An expression over a parameter row as stored.
    QString stored_(const QString &expression, int id)
    {
        return scalar(QStringLiteral("SELECT %1 FROM jos_kzo_parameters WHERE ID = %2").arg(expression).arg(id))
            .toString();
    }

private Q_SLOTS:
    void init()
    {
        setUpShop(QStringLiteral("cus"), QString::fromLatin1(kFixture));
        m_plain.clear();
        kzo::answers::set(kzo::answers::PlainMessage, kzo::answers::seeing([this](const QString &t) { m_plain << t; }));
        recordQuestions();
        openSession(QString());
    }
    void cleanup()
    {
        m_screen.reset();
        m_session.reset();
        tearDownShop();
    }

    void regionsAndTheSelectedRegionsRow()
    {
        // The region list and the selected region's row, and no other
        // region's row, in one exchange.
        QStringList sent;
        m_data->MyConnection->setStatementObserver([&sent](const QString &sql) { sent << sql; });
        const qint64 before = m_data->MyConnection->exchanges();
        openScreen(QStringLiteral("broltoshop"), 2);
        m_data->MyConnection->setStatementObserver({});
        QVERIFY2(m_data->MyConnection->exchanges() - before == 2, // dbParameters (the test's), the screen
                 qPrintable(sent.join(QLatin1Char('\n'))));
        QCOMPARE(sent.filter(QStringLiteral("FROM jos_kzo_parameters WHERE ID")),
                 QStringList{QStringLiteral("SELECT * FROM jos_kzo_parameters WHERE ID = 2")});
        QAbstractItemModel *regions = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        QStringList names;
        for (int r = 0; r < regions->rowCount(); ++r)
            names << regions->index(r, 1).data().toString();
        QCOMPARE(names, (QStringList{"Netherlands", "Cyprus", "Belgium"}));
        QVERIFY(testui::child<QTableView>(m_screen, "cxGrid1")->isColumnHidden(4));
        QVERIFY(!(regions->flags(regions->index(0, 0)) & Qt::ItemIsEditable)); // country_id
        QCOMPARE(details()->text(QStringLiteral("klantNaam")), QStringLiteral("Brolto BE"));
        QCOMPARE(details()->caption(QStringLiteral("ExtNo")), QStringLiteral("Navitrans Customer nr."));
        QCOMPARE(details()->editor(QStringLiteral("ExtNo"))->toolTip(), QStringLiteral("Klantnummer in Navitrans"));
        QCOMPARE(details()->text(QStringLiteral("ToonCustomerRef")), QStringLiteral("Ja"));
        QVERIFY(!details()->isEditable(QStringLiteral("ID")));
        QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnAddCustomer")->isEnabled());
        QVERIFY(!testui::child<kzo::ThemedButton>(m_screen, "btnAddRegion")->isVisibleTo(m_screen.get()));
        // A region name edited in place is stored.
        QVERIFY(regions->setData(regions->index(2, 1), QStringLiteral("België")));
        QCOMPARE(stored(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = 2")),
                 QStringLiteral("België"));
    }

    // Edits stay in the row until the grid is left (or the tab closes); the
    // shared parameter row is read again and stays on the selected region.
    void editsStoredWhenLeft()
    {
        openScreen(QStringLiteral("broltoshop"), 2);
        QVERIFY(focusRegion(1));
        QCOMPARE(details()->text(QStringLiteral("klantNaam")), QStringLiteral("Brolto NL"));
        enter(QStringLiteral("ReportLine1"), QStringLiteral("Kerkstraat 1"));
        enter(QStringLiteral("ToonCustomerRef"), QStringLiteral("N"));
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine1 FROM jos_kzo_parameters WHERE ID = 1")),
                 QStringLiteral("Line NL"));
        m_screen->CustomerDetailsExit();
        QCOMPARE(stored(QStringLiteral(
                     "SELECT CONCAT(ReportLine1, '|', ToonCustomerRef) FROM jos_kzo_parameters WHERE ID = 1")),
                 QStringLiteral("Kerkstraat 1|N"));
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 2);
        // Moving to another region stores a pending edit as well.
        enter(QStringLiteral("ReportLine2"), QStringLiteral("Postbus 7"));
        QVERIFY(focusRegion(2));
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine2 FROM jos_kzo_parameters WHERE ID = 1")),
                 QStringLiteral("Postbus 7"));
        // And closing the tab.
        enter(QStringLiteral("ReportLine3"), QStringLiteral("BE 3"));
        bool allow = false;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(allow);
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine3 FROM jos_kzo_parameters WHERE ID = 2")),
                 QStringLiteral("BE 3"));
        // The shared row shows what was stored.
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 2);
        QCOMPARE(m_data->dbParameters->asString(QStringLiteral("ReportLine3")), QStringLiteral("BE 3"));
        QVERIFY(m_messages.isEmpty());
    }

    void failedSaveKeepsTheEdit()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("UPDATE"),
                                  QStringLiteral("TRUE"));
        enter(QStringLiteral("ReportNaam"), QStringLiteral("Brolto"));
        bool allow = true;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(!allow);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("refused by trigger")));
        QCOMPARE(details()->text(QStringLiteral("ReportNaam")), QStringLiteral("Brolto"));
    }

    // A refused save keeps its value on screen beside the message, on the
    // row of the region it belongs to, which stays highlighted; once put
    // right it goes to that row, and later edits to the next region's.
    void refusedSaveStaysOnItsRegion_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("fixed");
        QTest::addColumn<QString>("stored"); // what `fixed` is stored as
        QTest::newRow("klantNaam too long") << "klantNaam" << QString(33, QLatin1Char('k'))
                                            << "\"klantNaam\" is 33 characters long; the shop database stores at most "
                                               "32. Please shorten it; nothing has been saved."
                                            << "Brolto Nederland"
                                            << "Brolto Nederland";
        QTest::newRow("IdNr not a number") << "IdNr"
                                           << "abc"
                                           << "" // the layer's own wording, checked for the caption
                                           << "12,5"
                                           << "12.5";
        QTest::newRow("line break pasted into a report line")
            << "ReportLine1"
            << "Line\nTwo"
            << "\"ReportLine1\" holds a line break, but it is a field of one line. Please put the text on one line; "
               "nothing has been saved."
            << "Line two"
            << "Line two";
        if (testdb::shopLike())
            QTest::newRow("emoji in a report line")
                << "ReportLine1" << QString::fromUtf8("Line \xF0\x9F\x98\x80")
                << "\"ReportLine1\" contains a character that the shop database cannot store (such as an emoji). "
                   "Please remove it; nothing has been saved."
                << "Line one"
                << "Line one";
    }
    void refusedSaveStaysOnItsRegion()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        QFETCH(QString, fixed);
        QFETCH(QString, stored);
        // A server that would cut or replace without a word.
        m_data->MyConnection->execute(QStringLiteral("SET SESSION sql_mode = ''"));
        openScreen(QStringLiteral("broltoshop"), 1);
        const QString before = stored_(field, 1);
        enter(field, typed);
        // The user picks Belgium in the region grid.
        QAbstractItemModel *regions = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        testui::child<QTableView>(m_screen, "cxGrid1")->setCurrentIndex(regions->index(2, 1));
        QCOMPARE(m_messages.size(), 1);
        if (refusal.isEmpty())
            QVERIFY2(m_messages.first().contains(QStringLiteral("\"IdNr\"")), qPrintable(m_messages.first()));
        else
            QCOMPARE(m_messages.first(), refusal);
        m_messages.clear();
        QCOMPARE(stored_(field, 1), before);
        // Netherlands stays highlighted, its row shown with the typed value.
        QCOMPARE(m_screen->Regions->asInt(QStringLiteral("country_id")), 1);
        QCOMPARE(testui::child<QTableView>(m_screen, "cxGrid1")->currentIndex().row(), 0);
        QCOMPARE(details()->text(QStringLiteral("ID")), QStringLiteral("1"));
        QCOMPARE(details()->text(field), typed);
        // Put right, it is stored on Netherlands' row on the way to Belgium.
        enter(field, fixed);
        testui::child<QTableView>(m_screen, "cxGrid1")->setCurrentIndex(regions->index(2, 1));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(stored_(field, 1), stored);
        QCOMPARE(details()->text(QStringLiteral("ID")), QStringLiteral("2"));
        enter(QStringLiteral("ReportLine2"), QStringLiteral("BE 2"));
        m_screen->CustomerDetailsExit();
        QCOMPARE(stored_(QStringLiteral("ReportLine2"), 2), QStringLiteral("BE 2"));
        QVERIFY(stored_(QStringLiteral("ReportLine2"), 1).isEmpty());
    }

    // The same with the mouse and keyboard: the highlighted region and the
    // parameter row shown never part. After a refusal the highlight stays on
    // the refused row with what was typed, until it is put right or dropped
    // with Escape; then the highlight moves and later typing goes to the
    // highlighted region's row.
    void refusedSaveByMouseAndKeys_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("fixed"); // empty: dropped with Escape
        QTest::addColumn<QString>("stored");
        QTest::newRow("klantNaam too long, put right")
            << "klantNaam" << QString(40, QLatin1Char('N')) << "After refusal"
            << "After refusal";
        QTest::newRow("IdNr not a number, dropped") << "IdNr"
                                                    << "abc"
                                                    << ""
                                                    << "7";
    }
    void refusedSaveByMouseAndKeys()
    {
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(QString, fixed);
        QFETCH(QString, stored);
        m_shop->run(QStringLiteral("UPDATE jos_kzo_parameters SET IdNr = 7 WHERE ID = 1"));
        openScreen(QStringLiteral("broltoshop"), 1);
        showScreen();
        const QString before = stored_(field, 1);
        const QString onNetherlands = QStringLiteral("highlight 0, current 0, parameters of 1");
        typeLine(field, typed);
        // Belgium clicked: refused once, Netherlands stays highlighted with the typing.
        clickRegion(2);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QLatin1Char('"') + field + QLatin1Char('"')),
                 qPrintable(m_messages.first()));
        const QString refusal = m_messages.first();
        m_messages.clear();
        QCOMPARE(highlightAndShown(), onNetherlands);
        QCOMPARE(details()->text(field), typed);
        // Clicked again: the same refusal, and still nothing moves.
        clickRegion(2);
        QCOMPARE(m_messages, QStringList{refusal});
        m_messages.clear();
        QCOMPARE(highlightAndShown(), onNetherlands);
        QCOMPARE(stored_(field, 1), before);
        if (fixed.isEmpty()) {
            auto *edit = qobject_cast<QLineEdit *>(details()->editor(field));
            QTest::mouseClick(edit, Qt::LeftButton);
            QTest::keyClick(edit, Qt::Key_Escape);
            QCOMPARE(details()->text(field), before);
        } else {
            typeLine(field, fixed);
        }
        clickRegion(2);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(stored_(field, 1), stored);
        QCOMPARE(highlightAndShown(), QStringLiteral("highlight 2, current 2, parameters of 2"));
        // What is typed now goes to Belgium's row, stored on the way back to Netherlands.
        typeLine(QStringLiteral("ExtNo"), QStringLiteral("BE-7"));
        typeLine(QStringLiteral("ReportLine1"), QStringLiteral("Line B"));
        clickRegion(0);
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(stored_(QStringLiteral("CONCAT(IFNULL(ExtNo, '-'), '|', ReportLine1)"), 2),
                 QStringLiteral("BE-7|Line B"));
        QCOMPARE(stored_(QStringLiteral("CONCAT(IFNULL(ExtNo, '-'), '|', ReportLine1)"), 1),
                 QStringLiteral("-|Line NL"));
        QCOMPARE(highlightAndShown(), onNetherlands);
    }

    // A refusal is said once: the message box taking the focus from the
    // grid is no leaving of the grid, and closing the tab (F5) or leaving for
    // another screen right after the refusal does not say it again. The tab
    // stays open with the typing.
    void refusalSaidOnce()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        showScreen();
        // Each message shown as a box does: a window of its own with the focus.
        kzo::answers::set(kzo::answers::Message, kzo::answers::seeing([this](const QString &text) {
                              m_messages << text;
                              QPushButton box(QStringLiteral("OK"));
                              box.show();
                              QApplication::setActiveWindow(&box);
                              box.setFocus();
                              QVERIFY(QTest::qWaitForWindowActive(&box));
                          }));
        typeLine(QStringLiteral("klantNaam"), QString(40, QLatin1Char('N')));
        // F5 with the focus in the grid: the tab asks the screen first.
        details()->editor(QStringLiteral("ReportLine1"))->setFocus();
        bool allow = true;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(!allow);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("\"klantNaam\"")), qPrintable(m_messages.first()));
        m_messages.clear();
        QApplication::setActiveWindow(m_screen.get());
        QVERIFY(QTest::qWaitForWindowActive(m_screen.get()));
        // Leaving the grid for another control of the window tells it once, and
        // the close that follows at once does not tell it again.
        auto *edit = qobject_cast<QLineEdit *>(details()->editor(QStringLiteral("ReportLine1")));
        QTest::mouseClick(edit, Qt::LeftButton);
        QVERIFY(edit->hasFocus());
        testui::child<kzo::ThemedButton>(m_screen, "btnSluiten")->setFocus(Qt::MouseFocusReason);
        allow = true;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(!allow);
        QCOMPARE(m_messages.size(), 1);
        m_messages.clear();
        QCOMPARE(details()->text(QStringLiteral("klantNaam")), QString(40, QLatin1Char('N')));
        QCOMPARE(stored_(QStringLiteral("klantNaam"), 1), QStringLiteral("Brolto NL"));
    }

    // A region renamed in the region grid to another region's name, also in
    // other letter case, is refused: every region list would show two alike.
    void regionNamesStayApart_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("refusal"); // empty: stored
        const QString taken =
            QStringLiteral("\"country_name\": region 1 is already called \"Netherlands\". Please choose another "
                           "name; nothing has been saved.");
        QTest::newRow("another region's name") << "Netherlands" << taken;
        QTest::newRow("in other letter case") << "netherlands" << taken;
        QTest::newRow("with a blank after it") << "NETHERLANDS " << taken;
        QTest::newRow("its own name in capitals") << "BELGIUM"
                                                  << "";
        QTest::newRow("a free name") << "Nederland"
                                     << "";
    }
    void regionNamesStayApart()
    {
        QFETCH(QString, typed);
        QFETCH(QString, refusal);
        openScreen(QStringLiteral("broltoshop"), 2);
        showScreen();
        QTableView *v = regionGrid();
        const QModelIndex belgium = v->model()->index(2, 1);
        QCOMPARE(belgium.data().toString(), QStringLiteral("Belgium"));
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(belgium).center());
        QTest::keyClick(v, Qt::Key_F2);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), typed);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCoreApplication::processEvents(); // the cell commits what was typed after the key
        const QString stored =
            this->stored(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = 2"));
        if (refusal.isEmpty()) {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            QCOMPARE(stored, typed);
            return;
        }
        QCOMPARE(m_messages, QStringList{refusal});
        QCOMPARE(stored, QStringLiteral("Belgium"));
        // The typing comes back in its cell, to be put right.
        QCoreApplication::processEvents();
        auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        QVERIFY(editor && v->isAncestorOf(editor));
        QCOMPARE(editor->text(), typed);
    }

    // Numbers typed into the grids are stored as the numbers they read as,
    // or refused by their caption; an emptied number is no number.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored"); // "refused": nothing stored
        QTest::newRow("decimal comma") << "12,5"
                                       << "12.5";
        QTest::newRow("decimal point") << " 7.25 "
                                       << "7.25";
        QTest::newRow("emptied") << ""
                                 << "NULL";
        QTest::newRow("words") << "twelve"
                               << "refused";
        QTest::newRow("statement text") << "1; DROP TABLE jos_users"
                                        << "refused";
    }
    void typedNumbers()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        m_data->MyConnection->execute(QStringLiteral("SET SESSION sql_mode = ''"));
        m_shop->run(QStringLiteral("UPDATE jos_kzo_parameters SET IdNr = 3 WHERE ID = 1"));
        openScreen(QStringLiteral("broltoshop"), 1);
        enter(QStringLiteral("IdNr"), typed);
        m_screen->CustomerDetailsExit();
        const QString now = stored_(QStringLiteral("IFNULL(IdNr, 'NULL')"), 1);
        if (stored == QLatin1String("refused")) {
            QCOMPARE(m_messages.size(), 1);
            QVERIFY2(m_messages.first().contains(QStringLiteral("\"IdNr\"")), qPrintable(m_messages.first()));
            QCOMPARE(now, QStringLiteral("3"));
            QCOMPARE(details()->text(QStringLiteral("IdNr")), typed);
            m_messages.clear();
        } else {
            QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
            QCOMPARE(now, stored);
        }
        // The region grid's numbers likewise.
        QAbstractItemModel *regions = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        QVERIFY(!regions->setData(regions->index(0, 2), QStringLiteral("x1")));
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(m_messages.first().contains(QStringLiteral("\"country_nummer\"")), qPrintable(m_messages.first()));
        m_messages.clear();
        QCOMPARE(scalar(QStringLiteral("SELECT country_nummer FROM jos_country WHERE country_id = 1")).toInt(), 1);
    }

    // Two programs on one parameter row: a save writes only the values this
    // screen changed, and only where they still hold what it read.
    void staleEditsNeverOverwrite()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        kzo::db::Connection &other = m_shop->conn();
        // Another value changed meanwhile: this save is written beside it.
        other.execute(QStringLiteral("UPDATE jos_kzo_parameters SET ReportLine2 = 'Other 2' WHERE ID = 1"));
        enter(QStringLiteral("ReportLine1"), QStringLiteral("Mine 1"));
        m_screen->CustomerDetailsExit();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(stored_(QStringLiteral("CONCAT(ReportLine1, '|', ReportLine2)"), 1), QStringLiteral("Mine 1|Other 2"));
        // The same value changed meanwhile: nothing of this save is written.
        other.execute(QStringLiteral("UPDATE jos_kzo_parameters SET ReportLine1 = 'Other 1' WHERE ID = 1"));
        enter(QStringLiteral("ReportLine1"), QStringLiteral("Mine again"));
        enter(QStringLiteral("ReportLine3"), QStringLiteral("Mine 3"));
        m_screen->CustomerDetailsExit();
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("Someone else changed \"ReportLine1\" meanwhile: it now holds "
                                            "\"Other 1\". Nothing has been saved; save again to store "
                                            "your input over it.")});
        m_messages.clear();
        QCOMPARE(stored_(QStringLiteral("CONCAT(ReportLine1, '|', IFNULL(ReportLine3, '-'))"), 1),
                 QStringLiteral("Other 1|-"));
        // The typing stays; saved again, it is stored over what was seen.
        QCOMPARE(details()->text(QStringLiteral("ReportLine1")), QStringLiteral("Mine again"));
        m_screen->CustomerDetailsExit();
        QVERIFY(m_messages.isEmpty());
        QCOMPARE(stored_(QStringLiteral("CONCAT(ReportLine1, '|', ReportLine3)"), 1),
                 QStringLiteral("Mine again|Mine 3"));
        // A region name in the region grid likewise.
        other.execute(QStringLiteral("UPDATE jos_country SET country_name = 'Holland' WHERE country_id = 1"));
        QAbstractItemModel *regions = testui::child<QTableView>(m_screen, "cxGrid1")->model();
        QVERIFY(!regions->setData(regions->index(0, 1), QStringLiteral("Nederland")));
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("Someone else changed \"country_name\" meanwhile: it now holds "
                                            "\"Holland\". Nothing has been saved; save again to store "
                                            "your input over it.")});
        m_messages.clear();
        QCOMPARE(scalar(QStringLiteral("SELECT country_name FROM jos_country WHERE country_id = 1")).toString(),
                 QStringLiteral("Holland"));
        // The typing comes back in its cell.
        QCoreApplication::processEvents();
        QStringList open;
        for (QLineEdit *e : testui::child<QTableView>(m_screen, "cxGrid1")->findChildren<QLineEdit *>())
            if (e->isVisibleTo(testui::child<QTableView>(m_screen, "cxGrid1")))
                open << e->text();
        QCOMPARE(open, QStringList{QStringLiteral("Nederland")});
    }

    // The logo and button pictures take only files that are pictures.
    void picturesOnly()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        QTemporaryDir dir;
        const QString textFile = dir.filePath(QStringLiteral("logo.jpg"));
        QFile f(textFile);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("this is no picture at all\n");
        f.close();
        QVERIFY(!m_screen->loadPictureFile(QStringLiteral("Logo"), textFile));
        QCOMPARE(m_messages, QStringList{cd::PictureUnreadable});
        m_messages.clear();
        QVERIFY(!m_screen->Parameters->isEditing());

        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString pngFile = dir.filePath(QStringLiteral("button.png"));
        QVERIFY(image.save(pngFile));
        QVERIFY(m_screen->loadPictureFile(QStringLiteral("HotShopButton"), pngFile));
        m_screen->CustomerDetailsExit();
        QVERIFY(m_messages.isEmpty());
        QFile png(pngFile);
        QVERIFY(png.open(QIODevice::ReadOnly));
        QCOMPARE(scalar(QStringLiteral("SELECT HotShopButton FROM jos_kzo_parameters WHERE ID = 1")).toByteArray(),
                 png.readAll());
        QVERIFY(scalar(QStringLiteral("SELECT Logo IS NULL FROM jos_kzo_parameters WHERE ID = 1")).toBool());
    }

    void regionWithoutParameterRow()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        QVERIFY(focusRegion(3));
        QVERIFY(!details()->isLineVisible(QStringLiteral("klantNaam")));
        QVERIFY(!testui::child<kzo::PropertyGrid>(m_screen, "CustomerDetails")->isEnabled());
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 1);
        QVERIFY(focusRegion(2));
        QVERIFY(testui::child<kzo::PropertyGrid>(m_screen, "CustomerDetails")->isEnabled());
        QCOMPARE(details()->text(QStringLiteral("klantNaam")), QStringLiteral("Brolto BE"));
    }

    void addCustomer()
    {
        openScreen(QStringLiteral("qorshop"), 1);
        QVERIFY(testui::child<kzo::ThemedButton>(m_screen, "btnAddCustomer")->isEnabled());
        m_answer = false;
        testui::child<kzo::ThemedButton>(m_screen, "btnAddCustomer")->click();
        QCOMPARE(m_questions, QStringList{cd::AddQuestion + QStringLiteral(" [No]")});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        m_answer = true;
        testui::child<kzo::ThemedButton>(m_screen, "btnAddCustomer")->click();
        const int id = scalar(QStringLiteral("SELECT MAX(country_id) FROM jos_country")).toInt();
        QCOMPARE(stored(QStringLiteral(
                            "SELECT CONCAT(country_name, '|', country_nummer) FROM jos_country WHERE country_id = %1")
                            .arg(id)),
                 QStringLiteral("New Customer name|%1").arg(id));
        QCOMPARE(
            stored(QStringLiteral("SELECT CONCAT(COUNT(*), '|', MAX(category_description), '|', MAX(list_order)) FROM "
                                  "jos_vm_category WHERE country_id = %1")
                       .arg(id)),
            QStringLiteral("1|All Unspecified products|1"));
        QCOMPARE(stored(QStringLiteral("SELECT klantNaam FROM jos_kzo_parameters WHERE ID = %1").arg(id)),
                 QStringLiteral("New customer name"));
        QCOMPARE(m_plain, QStringList{cd::CustomerAdded});
        // The screen stands on the new customer.
        QCOMPARE(m_screen->Regions->asInt(QStringLiteral("country_id")), id);
        QCOMPARE(details()->text(QStringLiteral("klantNaam")), QStringLiteral("New customer name"));
    }

    void addCustomerStandsOrFallsWhole()
    {
        openScreen(QStringLiteral("qorshop"), 1);
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("INSERT"),
                                  QStringLiteral("TRUE"));
        testui::child<kzo::ThemedButton>(m_screen, "btnAddCustomer")->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("refused by trigger")));
        QVERIFY(m_plain.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt(), 0);
    }

    // Tables that keep no transaction: what the failed customer wrote is deleted again.
    void addCustomerUndoneWithoutTransactions()
    {
        m_shop->run(
            QStringLiteral("ALTER TABLE jos_country ENGINE=MyISAM; ALTER TABLE jos_vm_category ENGINE=MyISAM;"));
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("INSERT"),
                                  QStringLiteral("TRUE"));
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, cd::addCustomer(*m_data->MyConnection));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt(), 0);
    }
};

QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"

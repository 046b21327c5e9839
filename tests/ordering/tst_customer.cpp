// The customer details screen against a small shop: parameter edits stored
// when the grid is left or the tab closes, the shared parameter row left on
// the selected region, a region without a parameter row, the region grid,
// and "Add Customer" as one transaction.
#include "common/shopfixture.h"
#include "db/query.h"
#include "ordering/customer.h"
#include "ordering/customerdetails.h"
#include "platform/plainmessage.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/recordmodel.h"
#include "shell/session.h"

#include <QTableView>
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
    QAbstractItemModel *details() { return m_screen->CustomerDetails->model(); }
    QModelIndex detail(const QString &field)
    {
        return details()->index(static_cast<kzo::RecordModel *>(details())->rowOfField(field), 0);
    }
    bool focusRegion(int id) { return m_screen->Regions->locate(QStringLiteral("country_id"), id); }
    QString stored(const QString &sql) { return scalar(sql).toString(); }

private Q_SLOTS:
    void init()
    {
        setUpShop(QStringLiteral("cus"), QString::fromLatin1(kFixture));
        m_plain.clear();
        kzo::setPlainMessageHook([this](const QString &t) { m_plain << t; });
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
        openScreen(QStringLiteral("broltoshop"), 2);
        QAbstractItemModel *regions = m_screen->cxGrid1->model();
        QStringList names;
        for (int r = 0; r < regions->rowCount(); ++r)
            names << regions->index(r, 1).data().toString();
        QCOMPARE(names, (QStringList{"Netherlands", "Cyprus", "Belgium"}));
        QVERIFY(m_screen->cxGrid1->isColumnHidden(4));
        QVERIFY(!(regions->flags(regions->index(0, 0)) & Qt::ItemIsEditable)); // country_id
        QCOMPARE(detail(QStringLiteral("klantNaam")).data().toString(), QStringLiteral("Brolto BE"));
        QCOMPARE(details()->headerData(2, Qt::Vertical).toString(), QStringLiteral("Navitrans Customer nr."));
        QCOMPARE(detail(QStringLiteral("ExtNo")).data(Qt::ToolTipRole).toString(), QStringLiteral("Klantnummer in Navitrans"));
        QCOMPARE(detail(QStringLiteral("ToonCustomerRef")).data().toString(), QStringLiteral("Ja"));
        QVERIFY(!(details()->flags(detail(QStringLiteral("ID"))) & Qt::ItemIsEditable));
        QVERIFY(!m_screen->btnAddCustomer->isEnabled());
        QVERIFY(!m_screen->btnAddRegion->isVisibleTo(m_screen.get()));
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
        QCOMPARE(detail(QStringLiteral("klantNaam")).data().toString(), QStringLiteral("Brolto NL"));
        QVERIFY(details()->setData(detail(QStringLiteral("ReportLine1")), QStringLiteral("Kerkstraat 1")));
        QVERIFY(details()->setData(detail(QStringLiteral("ToonCustomerRef")), QStringLiteral("N")));
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine1 FROM jos_kzo_parameters WHERE ID = 1")), QStringLiteral("Line NL"));
        m_screen->CustomerDetailsExit();
        QCOMPARE(stored(QStringLiteral("SELECT CONCAT(ReportLine1, '|', ToonCustomerRef) FROM jos_kzo_parameters WHERE ID = 1")),
                 QStringLiteral("Kerkstraat 1|N"));
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 2);
        // Moving to another region stores a pending edit as well.
        QVERIFY(details()->setData(detail(QStringLiteral("ReportLine2")), QStringLiteral("Postbus 7")));
        QVERIFY(focusRegion(2));
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine2 FROM jos_kzo_parameters WHERE ID = 1")), QStringLiteral("Postbus 7"));
        // And closing the tab.
        QVERIFY(details()->setData(detail(QStringLiteral("ReportLine3")), QStringLiteral("BE 3")));
        bool allow = false;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(allow);
        QCOMPARE(stored(QStringLiteral("SELECT ReportLine3 FROM jos_kzo_parameters WHERE ID = 2")), QStringLiteral("BE 3"));
        // The shared row shows what was stored.
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 2);
        QCOMPARE(m_data->dbParameters->asString(QStringLiteral("ReportLine3")), QStringLiteral("BE 3"));
        QVERIFY(m_messages.isEmpty());
    }

    void failedSaveKeepsTheEdit()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("UPDATE"), QStringLiteral("TRUE"));
        QVERIFY(details()->setData(detail(QStringLiteral("ReportNaam")), QStringLiteral("Brolto")));
        bool allow = true;
        m_screen->TabSheetClosing(nullptr, allow);
        QVERIFY(!allow);
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("refused by trigger")));
        QCOMPARE(detail(QStringLiteral("ReportNaam")).data().toString(), QStringLiteral("Brolto"));
    }

    void regionWithoutParameterRow()
    {
        openScreen(QStringLiteral("broltoshop"), 1);
        QVERIFY(focusRegion(3));
        QCOMPARE(details()->rowCount(), 0);
        QVERIFY(!m_screen->CustomerDetails->isEnabled());
        QCOMPARE(m_data->dbParameters->asInt(QStringLiteral("ID")), 1);
        QVERIFY(focusRegion(2));
        QVERIFY(m_screen->CustomerDetails->isEnabled());
        QCOMPARE(detail(QStringLiteral("klantNaam")).data().toString(), QStringLiteral("Brolto BE"));
    }

    void addCustomer()
    {
        openScreen(QStringLiteral("qorshop"), 1);
        QVERIFY(m_screen->btnAddCustomer->isEnabled());
        m_answer = false;
        m_screen->btnAddCustomer->click();
        QCOMPARE(m_questions, QStringList{cd::AddQuestion + QStringLiteral(" [No]")});
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        m_answer = true;
        m_screen->btnAddCustomer->click();
        const int id = scalar(QStringLiteral("SELECT MAX(country_id) FROM jos_country")).toInt();
        QCOMPARE(stored(QStringLiteral("SELECT CONCAT(country_name, '|', country_nummer) FROM jos_country WHERE country_id = %1")
                            .arg(id)),
                 QStringLiteral("New Customer name|%1").arg(id));
        QCOMPARE(stored(QStringLiteral("SELECT CONCAT(COUNT(*), '|', MAX(category_description), '|', MAX(list_order)) FROM "
                                       "jos_vm_category WHERE country_id = %1")
                            .arg(id)),
                 QStringLiteral("1|All Unspecified products|1"));
        QCOMPARE(stored(QStringLiteral("SELECT klantNaam FROM jos_kzo_parameters WHERE ID = %1").arg(id)),
                 QStringLiteral("New customer name"));
        QCOMPARE(m_plain, QStringList{cd::CustomerAdded});
        // The screen stands on the new customer.
        QCOMPARE(m_screen->Regions->asInt(QStringLiteral("country_id")), id);
        QCOMPARE(detail(QStringLiteral("klantNaam")).data().toString(), QStringLiteral("New customer name"));
    }

    void addCustomerStandsOrFallsWhole()
    {
        openScreen(QStringLiteral("qorshop"), 1);
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("INSERT"), QStringLiteral("TRUE"));
        m_screen->btnAddCustomer->click();
        QCOMPARE(m_messages.size(), 1);
        QVERIFY(m_messages.first().contains(QStringLiteral("refused by trigger")));
        QVERIFY(m_plain.isEmpty());
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt(), 0);
    }

    // Tables that keep no transaction: what the failed customer wrote is deleted again.
    void addCustomerUndoneWithoutTransactions()
    {
        m_shop->run(QStringLiteral("ALTER TABLE jos_country ENGINE=MyISAM; ALTER TABLE jos_vm_category ENGINE=MyISAM;"));
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_parameters"), QStringLiteral("INSERT"), QStringLiteral("TRUE"));
        QVERIFY_THROWS_EXCEPTION(kzo::db::DbError, cd::addCustomer(*m_data->MyConnection));
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_country")).toInt(), 3);
        QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM jos_vm_category")).toInt(), 0);
    }
};

QTEST_MAIN(TestCustomer)
#include "tst_customer.moc"

// Renaming an SKU against a small shop: in all regions and in one region
// (which rows change), an SKU in use elsewhere, a change of letter case
// only, quotes in the SKU, the refusals, a failure half-way, and the dialog.
#include "backoffice/changeskudialog.h"
#include "backoffice/dialogrun.h"
#include "backoffice/renamesku.h"
#include "backofficefixture.h"
#include "common/cutshort.h"
#include "common/racethreads.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "platform/answers.h"
#include "platform/plainmessage.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QTest>

using kzo::db::Connection;

namespace {

// A-1 in regions 1, 2 and 3 (ids 11, 12, 13), Z-9 in region 2 (22). Orders 1
// (region 1) and 2 (region 2) each have an A-1 line, order 2 also a Z-9 line.
// Pictures of A-1 and Z-9; Anna's cart and quick list hold A-1; both SKUs
// have a warehouse SKU in the conversion table.
const char *kFixture = R"SQL(
INSERT INTO jos_country (country_id, country_name) VALUES (1, 'Austria'), (2, 'Belgium'), (3, 'Chile'), (4, 'Denmark');
INSERT INTO jos_vm_product (product_id, product_sku, country_id, product_name, product_s_desc) VALUES
  (11, 'A-1', 1, 'Alpha', 'Short alpha'), (12, 'A-1', 2, 'Alpha', 'Short alpha'), (13, 'A-1', 3, 'Alpha', 'Short alpha'),
  (22, 'Z-9', 2, 'Zeta', NULL);
INSERT INTO jos_vm_orders (order_id, country_id, customer_note) VALUES (1, 1, ''), (2, 2, '');
INSERT INTO jos_vm_order_item (order_item_id, order_id, order_item_sku, product_final_price) VALUES
  (1, 1, 'A-1', 1), (2, 2, 'A-1', 1), (3, 2, 'Z-9', 1);
INSERT INTO jos_kzo_pictures (sku, picture) VALUES ('A-1', 'pa'), ('Z-9', 'pz');
INSERT INTO jos_kzo_shoppingcart (user_id, sku, quantity) VALUES (7, 'A-1', 2);
INSERT INTO jos_kzo_quicklists (id, user_id, description) VALUES (1, 7, 'Weekly');
INSERT INTO jos_kzo_quicklists_items (id, line, sku) VALUES (1, 1, 'A-1');
INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('A-1', 'NA-1'), ('Z-9', 'NZ-9');
)SQL";

} // namespace

class TestRenameSku : public QObject, BackofficeFixture
{
    Q_OBJECT

    QString joined(const QString &sql) { return column(sql).join(QLatin1Char(' ')); }
    // Every table that carries an SKU on `engine`.
    void everyTableOn(const QString &engine)
    {
        for (const char *t : {"jos_vm_product", "jos_vm_order_item", "jos_kzo_pictures", "jos_kzo_shoppingcart",
                              "jos_kzo_quicklists_items", "jos_kzo_ewsnavitrans"})
            m_shop->run(QStringLiteral("ALTER TABLE %1 ENGINE=%2").arg(QString::fromLatin1(t), engine));
        conn().schema().forget();
    }
    // The dialog shown, `sku` typed into its new SKU field as the user
    // clicks there and types; the field, or nullptr when it was not shown.
    static QLineEdit *typeNewSku(QDialog *d, const QString &sku)
    {
        d->show();
        if (!QTest::qWaitForWindowExposed(d))
            return nullptr;
        auto *edit = testui::child<QLineEdit>(d, "SKUEdit");
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, sku);
        return edit;
    }
    // Every row that carries an SKU, in a fixed order.
    QStringList state()
    {
        return {
            joined(
                QStringLiteral("SELECT CONCAT(product_id, ':', product_sku) FROM jos_vm_product ORDER BY product_id")),
            joined(QStringLiteral("SELECT CONCAT(order_item_id, ':', order_item_sku) FROM jos_vm_order_item ORDER BY "
                                  "order_item_id")),
            joined(QStringLiteral("SELECT CONCAT(sku, ':', picture) FROM jos_kzo_pictures ORDER BY BINARY sku")),
            joined(QStringLiteral("SELECT sku FROM jos_kzo_shoppingcart")),
            joined(QStringLiteral("SELECT sku FROM jos_kzo_quicklists_items")),
            joined(QStringLiteral("SELECT CONCAT(product_sku, ':', navitrans_sku) FROM jos_kzo_ewsnavitrans ORDER "
                                  "BY navitrans_sku"))};
    }

private Q_SLOTS:
    void init() { setUp(QStringLiteral("ren"), kFixture); }
    void cleanup() { tearDown(); }

    void rename_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<int>("region");
        QTest::addColumn<int>("outcome");
        QTest::addColumn<bool>("pictureKept");
        QTest::addColumn<QStringList>("after"); // products, order lines, pictures, cart, quick list, conversions

        using O = renamesku::Outcome;
        const QStringList before{
            "11:A-1 12:A-1 13:A-1 22:Z-9", "1:A-1 2:A-1 3:Z-9", "A-1:pa Z-9:pz", "A-1", "A-1", "A-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("all regions") << " N-1 " << true << 0 << int(O::Renamed) << false
                                     << QStringList{"11:N-1 12:N-1 13:N-1 22:Z-9",
                                                    "1:N-1 2:N-1 3:Z-9",
                                                    "N-1:pa Z-9:pz",
                                                    "N-1",
                                                    "N-1",
                                                    "N-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("one region") << "N-1" << false << 2 << int(O::Renamed) << false
                                    << QStringList{"11:A-1 12:N-1 13:A-1 22:Z-9",
                                                   "1:A-1 2:N-1 3:Z-9",
                                                   "A-1:pa N-1:pa Z-9:pz",
                                                   "A-1",
                                                   "A-1",
                                                   "A-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("in use only in another region")
            << "Z-9" << false << 1 << int(O::Renamed) << true << QStringList{"11:Z-9 12:A-1 13:A-1 22:Z-9",
                                                                             "1:Z-9 2:A-1 3:Z-9",
                                                                             "A-1:pa Z-9:pz",
                                                                             "A-1",
                                                                             "A-1",
                                                                             "A-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("in use in all regions") << "Z-9" << true << 0 << int(O::Exists) << false << before;
        QTest::newRow("in use in that region") << "Z-9" << false << 2 << int(O::Exists) << false << before;
        QTest::newRow("letter case only")
            << "a-1" << true << 0 << int(O::Renamed) << false << QStringList{"11:a-1 12:a-1 13:a-1 22:Z-9",
                                                                             "1:a-1 2:a-1 3:Z-9",
                                                                             "Z-9:pz a-1:pa",
                                                                             "a-1",
                                                                             "a-1",
                                                                             "a-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("letter case only, one region")
            << "a-1" << false << 3 << int(O::Renamed) << false << QStringList{"11:A-1 12:A-1 13:a-1 22:Z-9",
                                                                              "1:A-1 2:A-1 3:Z-9",
                                                                              "A-1:pa Z-9:pz",
                                                                              "A-1",
                                                                              "A-1",
                                                                              "A-1:NA-1 Z-9:NZ-9"};
        QTest::newRow("a quote") << "O'Neil%1%2'; DELETE FROM jos_vm_product; --" << true << 0 << int(O::Renamed)
                                 << false
                                 << QStringList{
                                        "11:O'Neil%1%2'; DELETE FROM jos_vm_product; -- 12:O'Neil%1%2'; DELETE FROM "
                                        "jos_vm_product; -- 13:O'Neil%1%2'; DELETE FROM jos_vm_product; -- 22:Z-9",
                                        "1:O'Neil%1%2'; DELETE FROM jos_vm_product; -- 2:O'Neil%1%2'; DELETE FROM "
                                        "jos_vm_product; -- 3:Z-9",
                                        "O'Neil%1%2'; DELETE FROM jos_vm_product; --:pa Z-9:pz",
                                        "O'Neil%1%2'; DELETE FROM jos_vm_product; --",
                                        "O'Neil%1%2'; DELETE FROM jos_vm_product; --",
                                        "O'Neil%1%2'; DELETE FROM jos_vm_product; --:NA-1 Z-9:NZ-9"};
        // A conversion table row of the new SKU holds; the old SKU's stays as it was.
        QTest::newRow("the new SKU has a conversion of its own")
            << "N-7" << true << 0 << int(O::Renamed) << false
            << QStringList{"11:N-7 12:N-7 13:N-7 22:Z-9", "1:N-7 2:N-7 3:Z-9", "N-7:pa Z-9:pz", "N-7", "N-7",
                           "A-1:NA-1 n-7:NN-7 Z-9:NZ-9"};
        QTest::newRow("same after trimming") << "  A-1 " << true << 0 << int(O::Same) << false << before;
        QTest::newRow("empty") << "  " << true << 0 << int(O::Empty) << false << before;
        QTest::newRow("no region chosen") << "N-1" << false << 0 << int(O::NoRegion) << false << before;
        QTest::newRow("not in that region") << "N-1" << false << 4 << int(O::NotFound) << false << before;
    }
    void rename()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allRegions);
        QFETCH(int, region);
        QFETCH(int, outcome);
        if (QByteArray(QTest::currentDataTag()) == "the new SKU has a conversion of its own")
            m_shop->run(
                QStringLiteral("INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('n-7', 'NN-7')"));
        const qint64 exchanges = conn().exchanges();
        const renamesku::Result r = renamesku::rename(conn(), {QStringLiteral("A-1"), typed, allRegions, region});
        QCOMPARE(int(r.outcome), outcome);
        // What the rename depends on, then every write in one transaction.
        if (r.outcome == renamesku::Outcome::Renamed)
            QCOMPARE(conn().exchanges() - exchanges, 2);
        QTEST(r.pictureKept, "pictureKept");
        QTEST(state(), "after");
        QVERIFY(!conn().inTransaction());
        if (r.outcome == renamesku::Outcome::Renamed)
            QCOMPARE(r.newSku, typed.trimmed());
        else
            QVERIFY(!r.message.isEmpty());
    }

    // A new SKU a column cannot hold is refused in the user's words before
    // anything is written, whatever the server's mode: not cut to 64
    // characters, no collation error for an emoji on a utf8mb3 shop.
    void refusedBeforeAnythingIsWritten_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<bool>("strict");
        QTest::addColumn<QString>("refusal"); // empty: renamed
        const QString tooLong =
            QStringLiteral("\"New SKU\" is 300 characters long; the shop database stores at most 64. "
                           "Please shorten it; nothing has been saved.");
        const QString emoji = testdb::shopLike()
            ? QStringLiteral("\"New SKU\" contains a character that the shop database cannot store (such as an emoji). "
                             "Please remove it; nothing has been saved.")
            : QString();
        QTest::newRow("300 characters") << QString(300, QLatin1Char('n')) << true << true << tooLong;
        QTest::newRow("300 characters, one region, server not strict")
            << QString(300, QLatin1Char('n')) << false << false << tooLong;
        QTest::newRow("an emoji") << QString::fromUtf8("A-\xF0\x9F\x8D\xB5") << true << true << emoji;
        QTest::newRow("an emoji, server not strict")
            << QString::fromUtf8("A-\xF0\x9F\x8D\xB5") << true << false << emoji;
    }
    void refusedBeforeAnythingIsWritten()
    {
        QFETCH(QString, typed);
        QFETCH(bool, allRegions);
        QFETCH(bool, strict);
        QFETCH(QString, refusal);
        if (!strict)
            conn().execute(QStringLiteral("SET SESSION sql_mode = ''"));
        const QStringList before = state();
        const renamesku::Result r = renamesku::rename(conn(), {QStringLiteral("A-1"), typed, allRegions, 2});
        if (refusal.isEmpty()) {
            QCOMPARE(int(r.outcome), int(renamesku::Outcome::Renamed));
            QCOMPARE(column(QStringLiteral("SELECT product_sku FROM jos_vm_product WHERE product_id = 12")),
                     QStringList{typed});
            return;
        }
        QCOMPARE(int(r.outcome), int(renamesku::Outcome::Refused));
        QCOMPARE(r.message, refusal);
        QCOMPARE(state(), before);
    }

    void failureRenamesNothing_data()
    {
        QTest::addColumn<bool>("myisam");
        QTest::addColumn<bool>("allRegions");
        QTest::addColumn<QString>("failing"); // the table whose update fails
        QTest::newRow("last write") << false << true << "jos_kzo_quicklists_items";
        QTest::newRow("last write, MyISAM") << true << true << "jos_kzo_quicklists_items";
        QTest::newRow("conversion rows, MyISAM") << true << true << "jos_kzo_ewsnavitrans";
        QTest::newRow("order lines, MyISAM") << true << true << "jos_vm_order_item";
        QTest::newRow("picture copy, one region, MyISAM") << true << false << "jos_kzo_pictures";
    }
    void failureRenamesNothing()
    {
        QFETCH(bool, myisam);
        QFETCH(bool, allRegions);
        QFETCH(QString, failing);
        if (myisam)
            everyTableOn(QStringLiteral("MyISAM"));
        m_shop->addFailingTrigger(
            failing, failing == QLatin1String("jos_kzo_pictures") ? QStringLiteral("INSERT") : QStringLiteral("UPDATE"),
            QStringLiteral("1"));
        const QStringList before = state();
        QVERIFY_THROWS_EXCEPTION(
            kzo::db::DbError, renamesku::rename(conn(), {QStringLiteral("A-1"), QStringLiteral("N-1"), allRegions, 2}));
        QCOMPARE(state(), before);
    }

    // Tables without transactions, and the taking back fails as well: the
    // error says what may be left.
    void failedUndoIsNamed()
    {
        everyTableOn(QStringLiteral("MyISAM"));
        m_shop->addFailingTrigger(QStringLiteral("jos_kzo_quicklists_items"), QStringLiteral("UPDATE"),
                                  QStringLiteral("1"));
        m_shop->run(
            QStringLiteral("DELIMITER //\nCREATE TRIGGER refuse_back BEFORE UPDATE ON jos_vm_product FOR EACH ROW "
                           "IF NEW.product_sku = 'A-1' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'no way "
                           "back'; END IF//\nDELIMITER ;\n"));
        QString message;
        try {
            renamesku::rename(conn(), {QStringLiteral("A-1"), QStringLiteral("N-1"), true, 2});
        } catch (const kzo::db::DbError &e) {
            message = e.message();
        }
        QVERIFY2(message.contains(QLatin1String("refused by trigger")), qPrintable(message));
        QVERIFY2(message.contains(renamesku::Text::partlyRenamed(QStringLiteral("A-1"), QStringLiteral("N-1"))),
                 qPrintable(message));
    }

    void dialog()
    {
        QString regions;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                auto *dlg = static_cast<TdlgChangeSKU *>(d);
                for (int i = 0; i < testui::child<QComboBox>(dlg, "RegionEdit")->count(); ++i)
                    regions += testui::child<QComboBox>(dlg, "RegionEdit")->itemText(i) + QLatin1Char('|');
                regions += testui::child<QLabel>(dlg, "cxDBLabel1")->text();
                if (!testui::child<QCheckBox>(dlg, "AllRegions")->isChecked())
                    return 0;
                if (!typeNewSku(dlg, QStringLiteral("Z-9")))
                    return 0;
                // In use in region 2.
                QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnRename"), Qt::LeftButton);
                testui::child<QComboBox>(dlg, "RegionEdit")
                    ->setCurrentIndex(testui::child<QComboBox>(dlg, "RegionEdit")->findText(QStringLiteral("Chile")));
                emit testui::child<QComboBox>(dlg, "RegionEdit")
                    ->activated(testui::child<QComboBox>(dlg, "RegionEdit")->currentIndex());
                if (testui::child<QCheckBox>(dlg, "AllRegions")->isChecked())
                    return 0;
                testui::child<kzo::ThemedButton>(dlg, "btnRename")->click();
                return dlg->result();
            }));
        QCOMPARE(RenameSKU(nullptr, *m_data, *m_session, QStringLiteral("A-1")), QStringLiteral("Z-9"));
        QCOMPARE(regions, QStringLiteral("|Austria|Belgium|Chile|Short alpha"));
        QCOMPARE(m_messages, QStringList{renamesku::Text::ExistsSomewhere});
        QCOMPARE(m_plain, QStringList{renamesku::Text::PictureKept});
        QCOMPARE(state().first(), QStringLiteral("11:A-1 12:A-1 13:Z-9 22:Z-9"));
    }

    // A rename cut by the lost connection after the product rows: nothing is
    // said at once (the main window tells of the loss); once connected again
    // the user is told once which tables carry which SKU, as read back, and
    // the dialog shows the SKU the product rows now carry.
    void dialogTellsWhatACutLeft_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("told");  // after the first sentence
        QTest::addColumn<QString>("shown"); // the old SKU and the regions the dialog shows then
        QTest::addColumn<QString>("returned");
        QTest::newRow("tables that keep each statement")
            << "MyISAM"
            << "It was written in part: the product rows carry N-1; the order lines, the picture, the cart lines, the "
               "quick-list lines and the SKU conversion rows still carry A-1. Please tell the shop administrator."
            << "N-1|Austria|Belgium|Chile"
            << "N-1";
        QTest::newRow("transactional tables")
            << "InnoDB"
            << "Nothing was renamed: the product rows, the order lines, the picture, the cart lines, the quick-list "
               "lines and the SKU conversion rows still carry A-1."
            << "A-1|Austria|Belgium|Chile"
            << "";
    }
    void dialogTellsWhatACutLeft()
    {
        QFETCH(QString, engine);
        QFETCH(QString, told);
        QFETCH(QString, shown);
        QFETCH(QString, returned);
        everyTableOn(engine);
        QString afterCut;
        kzo::answers::set(
            kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                auto *dlg = static_cast<TdlgChangeSKU *>(d);
                if (!typeNewSku(dlg, QStringLiteral("N-1")))
                    return 0;
                [&] {
                    QVERIFY(testcut::clickCutShort(*m_shop, conn(), testui::child<kzo::ThemedButton>(dlg, "btnRename"),
                                                   QStringLiteral("jos_vm_order_item"), QStringLiteral("UPDATE")));
                }();
                afterCut = m_messages.join(QLatin1Char('|'));
                conn().open(); // as the main window does at the next action
                [&] { QTRY_COMPARE(m_messages.size(), 1); }();
                afterCut += testui::child<QLineEdit>(dlg, "OldSKUEdit")->text();
                auto *regions = testui::child<QComboBox>(dlg, "RegionEdit");
                for (int i = 0; i < regions->count(); ++i)
                    afterCut += regions->itemText(i) + QLatin1Char('|');
                afterCut.chop(1);
                QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnCancel"), Qt::LeftButton);
                return dlg->result();
            }));
        QCOMPARE(RenameSKU(nullptr, *m_data, *m_session, QStringLiteral("A-1")), returned);
        QCOMPARE(afterCut, shown);
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral("The connection to the database server was lost while A-1 was "
                                            "being renamed to N-1. ")
                             + told});
    }

    // A rename the shop database refuses part-way, whichever tables roll
    // back: one message, in words, of which tables carry which SKU as read
    // back, the server's text as a detail; the dialog stays with the typed
    // SKU.
    void dialogTellsWhatARefusalLeft_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::newRow("tables that keep each statement") << "MyISAM";
        QTest::newRow("transactional tables") << "InnoDB";
    }
    void dialogTellsWhatARefusalLeft()
    {
        QFETCH(QString, engine);
        everyTableOn(engine);
        m_shop->addFailingTrigger(QStringLiteral("jos_vm_order_item"), QStringLiteral("UPDATE"), QStringLiteral("1"));
        const QStringList before = state();
        QString afterRefusal;
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              QLineEdit *edit = typeNewSku(d, QStringLiteral("N-1"));
                              if (!edit)
                                  return 0;
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnRename"), Qt::LeftButton);
                              afterRefusal = testui::child<QLineEdit>(d, "OldSKUEdit")->text() + QLatin1Char('|')
                                  + edit->text() + QLatin1Char('|') + QString::number(d->result());
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnCancel"), Qt::LeftButton);
                              return d->result();
                          }));
        QCOMPARE(RenameSKU(nullptr, *m_data, *m_session, QStringLiteral("A-1")), QString());
        QCOMPARE(afterRefusal, QStringLiteral("A-1|N-1|0"));
        QCOMPARE(m_messages,
                 QStringList{QStringLiteral(
                     "The shop database refused the rename of A-1 to N-1. Nothing was renamed: the product rows, the "
                     "order lines, the picture, the cart lines, the quick-list lines and the SKU conversion rows still "
                     "carry A-1.\r(The shop database said: refused by trigger)")});
        QCOMPARE(state(), before);
    }

    // The conversion rows go with the SKU they hold exactly: rows of the
    // same SKU in other letter case or with a trailing blank keep theirs.
    void conversionRowsOfOtherSpellingsStay()
    {
        if (scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = DATABASE() "
                                  "AND TABLE_NAME = 'jos_kzo_ewsnavitrans' AND INDEX_NAME = 'PRIMARY'"))
                .toInt()
            > 0)
            m_shop->run(QStringLiteral("ALTER TABLE jos_kzo_ewsnavitrans DROP PRIMARY KEY"));
        m_shop->run(QStringLiteral("INSERT INTO jos_kzo_ewsnavitrans (product_sku, navitrans_sku) VALUES ('a-1', "
                                   "'NA-lower'), ('A-1 ', 'NA-blank')"));
        conn().schema().forget();
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([](QDialog *d) {
                              if (!typeNewSku(d, QStringLiteral("N-1")))
                                  return 0;
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(d, "btnRename"), Qt::LeftButton);
                              return d->result();
                          }));
        QCOMPARE(RenameSKU(nullptr, *m_data, *m_session, QStringLiteral("A-1")), QStringLiteral("N-1"));
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('|'))));
        QCOMPARE(column(QStringLiteral("SELECT CONCAT('[', product_sku, ']', navitrans_sku) FROM jos_kzo_ewsnavitrans "
                                       "ORDER BY navitrans_sku")),
                 (QStringList{"[N-1]NA-1", "[A-1 ]NA-blank", "[a-1]NA-lower", "[Z-9]NZ-9"}));
    }

    void qorshopNamesOneCustomer()
    {
        m_session->setEdition(QStringLiteral("qorshop"));
        kzo::answers::set(kzo::answers::AnyDialog, kzo::answers::byDialog([&](QDialog *d) {
                              auto *dlg = static_cast<TdlgChangeSKU *>(d);
                              if (testui::child<QCheckBox>(dlg, "AllRegions")->isVisibleTo(dlg)
                                  || testui::child<QCheckBox>(dlg, "AllRegions")->isChecked())
                                  return 0;
                              if (!typeNewSku(dlg, QStringLiteral("N-1")))
                                  return 0;
                              QTest::mouseClick(testui::child<kzo::ThemedButton>(dlg, "btnRename"), Qt::LeftButton);
                              return dlg->result() == 0 ? 2 : dlg->result();
                          }));
        QCOMPARE(RenameSKU(nullptr, *m_data, *m_session, QStringLiteral("A-1")), QString());
        QCOMPARE(m_messages, QStringList{renamesku::Text::ChooseRegion});
    }
};

QTEST_MAIN(TestRenameSku)
#include "tst_renamesku.moc"

// The options string and the options dialog: each box click is one UPDATE
// of the user's row that changes only its own position.
#include "common/mainfixture.h"
#include "common/testdb.h"
#include "common/widgetlookup.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "settingssandbox.h"
#include "shell/maindata.h"
#include "shell/options.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

using kzo::UserSettings;

namespace {

// The edition given to every session here and to the UserSettings in clearLogin; that case expects
// the dialog's login button to remove keys from the settings of this same edition.
const QString kEdition = QStringLiteral("optionsshop");

// A shop with the account 7 holding `opties`, the data module connected to
// it with qryUsers on that row, and every statement it sends recorded.
struct OptionsShop
{
    // Members are built in declaration order, and session takes data by reference, so data has to
    // stay declared before session.
    testdb::Shop shop{QStringLiteral("options")};
    TMainData data;
    kzo::Session session{data};
    QStringList statements;

    // Row 6 is a second account, fixed at all ones, against which clickBox checks that only the
    // user's own row changes. A null opties is written as SQL NULL, anything else as a quoted
    // string.
    explicit OptionsShop(const QVariant &opties)
    {
        session.setEdition(kEdition);
        shop.run(QStringLiteral("INSERT INTO jos_users (id, username, password, opties) VALUES "
                                "(6, 'other', '', '1111111111'), (7, 'Anna', '', %1)")
                     .arg(opties.isNull() ? QStringLiteral("NULL") : QStringLiteral("'%1'").arg(opties.toString())));
        // The user row can only be opened once the connection points at this shop.
        testdb::connect(*data.MyConnection, shop.name());
        testshell::openUser(data, QStringLiteral("Anna"));
        // The observer goes in last, so the fixture's INSERT (sent through shop) and the
        // statements that open the user row are not recorded; writes() sees only what the case
        // itself causes.
        data.MyConnection->setStatementObserver([this](const QString &sql) { statements << sql; });
    }
    QStringList writes() const
    {
        QStringList w;
        for (const QString &s : statements) {
            // A statement counts as a write by its first word, case-insensitively: "  update
            // jos_users ..." gives "UPDATE". SELECTs and anything else are left out.
            const QString verb = s.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
            if (verb == QLatin1String("UPDATE") || verb == QLatin1String("INSERT") || verb == QLatin1String("DELETE")
                || verb == QLatin1String("REPLACE"))
                w << s;
        }
        return w;
    }
    // Reads the column straight from the shop rather than from qryUsers, so it shows what the
    // server holds even when the data module's copy differs.
    QVariant stored(int id = 7)
    {
        return shop.scalar(QStringLiteral("SELECT opties FROM jos_users WHERE id = %1").arg(id));
    }
};

// Clicks the box's indicator (the middle of a short box lies past its text).
void click(QCheckBox *box)
{
    // x = 8 with y at half the height puts the click on the indicator at the box's left edge.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
}

QCheckBox *box(TdlgOptions &dialog, const QString &name)
{
    auto *b = dialog.findChild<QCheckBox *>(name);
    // qFatal ends the whole run, not just the current case, when a name is not found.
    if (!b)
        qFatal("no box %s", qPrintable(name));
    return b;
}

} // namespace

class TestOptions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_sandbox.isActive()); }
    // Clears the PlainMessage answer after every case, so the hook set in
    // postErrorShowsServerMessage does not catch messages of later cases.
    void cleanup() { kzo::answers::set(kzo::answers::PlainMessage, {}); }

    void normalizedOptions_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("normalized");
        // NULL and empty differ: a NULL value becomes the default with only the second position
        // on, an empty string becomes all zeros. Shorter strings are padded with '0' up to ten
        // characters, so "1" gives "1000000000".
        QTest::newRow("NULL") << QVariant() << "0100000000";
        QTest::newRow("empty") << QVariant(QString()) << "0000000000";
        QTest::newRow("short") << QVariant(QStringLiteral("1")) << "1000000000";
        QTest::newRow("full") << QVariant(QStringLiteral("1010101011")) << "1010101011";
    }
    void normalizedOptions()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, normalized);
        QCOMPARE(::normalizedOptions(value), normalized);
    }

    // Builds the dialog without Prepare or a database connection and checks its fixed layout;
    // captions are compared exactly, including the trailing blank of "Hide Tabs ".
    void dialogControls()
    {
        TMainData data;
        kzo::Session session(data);
        session.setEdition(kEdition);
        TdlgOptions dialog(session);
        QCOMPARE(dialog.size(), QSize(271, 426));
        QCOMPARE(box(dialog, "chkMenu")->text(), QStringLiteral("Hide Menu Bar"));
        QCOMPARE(box(dialog, "chkTabs")->text(), QStringLiteral("Hide Tabs "));
        QCOMPARE(box(dialog, "chkEmptyStock")->text(), QStringLiteral("Hide empty stock on startup"));
        QCOMPARE(box(dialog, "chkPrice")->text(), QStringLiteral("Hide pricing while shopping"));
        QCOMPARE(box(dialog, "chkSingleItemWarning")->text(), QStringLiteral("Do not warn on deleting single items"));
        QCOMPARE(box(dialog, "chkWarn")->text(), QStringLiteral("Warn on exit, with items in shoppingcart"));
        auto *ok = dialog.findChild<kzo::ThemedButton *>(QStringLiteral("RzButton4"));
        QVERIFY(ok && ok->isDefault());
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        auto *clear = dialog.findChild<kzo::ThemedButton *>(QStringLiteral("btnClearLogin"));
        QVERIFY(clear);
        QCOMPARE(clear->text(), QStringLiteral("Clear User details from login"));
        QCOMPARE(testui::child<kzo::GradientPanel>(dialog, "Panel")->gradientStart(), kzo::ColorValue(0x51C4A9));
        QCOMPARE(testui::child<kzo::GradientPanel>(dialog, "Panel")->gradientStop(), kzo::ColorValue(0xFFFFFF));
        QCOMPARE(testui::child<QLabel>(dialog, "lblTitle")->text(), QStringLiteral("Program Options :"));
    }

    // Preparing the dialog sets the boxes from the row and writes nothing.
    void boxesFromString_data()
    {
        QTest::addColumn<QVariant>("opties");
        QTest::addColumn<QString>("checked"); // menu, tabs, empty stock, warn, single item, price
        QTest::newRow("new account") << QVariant() << "010000";
        QTest::newRow("default") << QVariant(QStringLiteral("0100000000")) << "010000";
        QTest::newRow("all on") << QVariant(QStringLiteral("1111111111")) << "111111";
        // The boxes read positions 1 to 6 of the string in the order of the checked column, and
        // any character but '0' counts as on: "x0200a0000" has 'x', '2' and 'a' at positions 1, 3
        // and 6, so menu, empty stock and price are checked.
        QTest::newRow("any character but 0") << QVariant(QStringLiteral("x0200a0000")) << "101001";
        // Positions missing from a short string read as off.
        QTest::newRow("short") << QVariant(QStringLiteral("001")) << "001000";
        // Positions 7 to 10 drive no box.
        QTest::newRow("only 7 to 10") << QVariant(QStringLiteral("0000001111")) << "000000";
    }
    void boxesFromString()
    {
        QFETCH(QVariant, opties);
        QFETCH(QString, checked);
        OptionsShop db(opties);
        TdlgOptions dialog(db.session);
        dialog.Prepare();

        const char *names[] = {"chkMenu", "chkTabs", "chkEmptyStock", "chkWarn", "chkSingleItemWarning", "chkPrice"};
        QString shown;
        for (const char *name : names)
            shown += box(dialog, QString::fromLatin1(name))->isChecked() ? QLatin1Char('1') : QLatin1Char('0');
        QCOMPARE(shown, checked);
        // Opening the dialog must send no write, so it may not replace a NULL with its normalized
        // default.
        QCOMPARE(db.writes(), QStringList());
        // Nullness is compared first because toString of a NULL gives an empty string, which alone
        // could not tell NULL from empty.
        QCOMPARE(db.stored().isNull(), opties.isNull());
        if (!opties.isNull())
            QCOMPARE(db.stored().toString(), opties.toString());
    }

    void clickBox_data()
    {
        QTest::addColumn<QVariant>("opties");
        QTest::addColumn<QString>("box");
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("stored");
        // Each box changes only its own position: menu 1, tabs 2, empty stock 3, warn 4, single
        // item 5, price 6. The "on" rows start from "0000000011", so the ones at positions 9 and
        // 10 show that the rest of the string is kept.
        QTest::newRow("menu off") << QVariant(QStringLiteral("1111111111")) << "chkMenu" << 1 << "0111111111";
        QTest::newRow("tabs off") << QVariant(QStringLiteral("1111111111")) << "chkTabs" << 1 << "1011111111";
        QTest::newRow("empty stock off") << QVariant(QStringLiteral("1111111111")) << "chkEmptyStock" << 1
                                         << "1101111111";
        QTest::newRow("warn off") << QVariant(QStringLiteral("1111111111")) << "chkWarn" << 1 << "1110111111";
        QTest::newRow("single item off") << QVariant(QStringLiteral("1111111111")) << "chkSingleItemWarning" << 1
                                         << "1111011111";
        QTest::newRow("price off") << QVariant(QStringLiteral("1111111111")) << "chkPrice" << 1 << "1111101111";
        QTest::newRow("menu on") << QVariant(QStringLiteral("0000000011")) << "chkMenu" << 1 << "1000000011";
        QTest::newRow("tabs on") << QVariant(QStringLiteral("0000000011")) << "chkTabs" << 1 << "0100000011";
        QTest::newRow("empty stock on") << QVariant(QStringLiteral("0000000011")) << "chkEmptyStock" << 1
                                        << "0010000011";
        QTest::newRow("warn on") << QVariant(QStringLiteral("0000000011")) << "chkWarn" << 1 << "0001000011";
        QTest::newRow("single item on") << QVariant(QStringLiteral("0000000011")) << "chkSingleItemWarning" << 1
                                        << "0000100011";
        QTest::newRow("price on") << QVariant(QStringLiteral("0000000011")) << "chkPrice" << 1 << "0000010011";
        // Two clicks send two UPDATEs, the second storing the first value again.
        QTest::newRow("twice stores the first value again")
            << QVariant(QStringLiteral("0000000011")) << "chkPrice" << 2 << "0000000011";
        // NULL is first normalized to "0100000000", then empty stock sets position 3:
        // "0110000000".
        QTest::newRow("new account") << QVariant() << "chkEmptyStock" << 1 << "0110000000";
        // "1" pads to "1000000000" and price sets position 6: "1000010000".
        QTest::newRow("short value") << QVariant(QStringLiteral("1")) << "chkPrice" << 1 << "1000010000";
    }
    void clickBox()
    {
        QFETCH(QVariant, opties);
        QFETCH(QString, box);
        QFETCH(int, clicks);
        QFETCH(QString, stored);
        OptionsShop db(opties);
        TdlgOptions dialog(db.session);
        dialog.Prepare();
        dialog.show();
        QCheckBox *b = ::box(dialog, box);
        const bool before = b->isChecked();

        for (int i = 0; i < clicks; ++i)
            click(b);

        // An odd number of clicks leaves the box flipped, an even number leaves it as Prepare set
        // it.
        QCOMPARE(b->isChecked(), clicks % 2 ? !before : before);
        const QStringList writes = db.writes();
        // Exactly one write per click, each on jos_users.
        QCOMPARE(writes.size(), clicks);
        for (const QString &w : writes)
            QVERIFY2(w.contains(QStringLiteral("jos_users")), qPrintable(w));
        QCOMPARE(db.stored().toString(), stored);
        // The data module's copy must match the server afterwards, not only the stored row.
        QCOMPARE(db.data.qryUsers->asString(QStringLiteral("opties")), stored);
        QCOMPARE(db.stored(6).toString(), QStringLiteral("1111111111")); // the other account untouched
    }

    // Two sessions of one account: a box clicked in one sets its option in
    // the string as stored now, so what the other session stored meanwhile
    // stays.
    void clickKeepsAnotherSessionsOption_data()
    {
        // Starts from "0100000000". "another option": the other session stored position 7, and the
        // click sets price at position 6 on top of that, giving "0100011000". "the same option":
        // position 6 is already on, so the result is unchanged. "emptied": a NULL is normalized to
        // "0100000000" before position 6 is set.
        QTest::addColumn<QString>("meanwhile");
        QTest::addColumn<QString>("stored");
        QTest::newRow("another option") << "0100001000"
                                        << "0100011000";
        QTest::newRow("the same option") << "0100010000"
                                         << "0100010000";
        QTest::newRow("emptied") << QString() << "0100010000";
    }
    void clickKeepsAnotherSessionsOption()
    {
        QFETCH(QString, meanwhile);
        QFETCH(QString, stored);
        OptionsShop db(QStringLiteral("0100000000"));
        TdlgOptions dialog(db.session);
        dialog.Prepare();
        dialog.show();
        // The change goes straight to the shop, so qryUsers still holds the string read by
        // Prepare; the click has to build on the server's current value instead.
        db.shop.run(
            QStringLiteral("UPDATE jos_users SET opties = %1 WHERE id = 7")
                .arg(meanwhile.isNull() ? QStringLiteral("NULL") : QLatin1Char('\'') + meanwhile + QLatin1Char('\'')));
        QCheckBox *price = box(dialog, QStringLiteral("chkPrice"));

        click(price);

        QVERIFY(price->isChecked());
        QCOMPARE(db.stored().toString(), stored);
        QCOMPARE(db.data.qryUsers->asString(QStringLiteral("opties")), stored);
        // Browse means the click leaves no edit open on qryUsers.
        QCOMPARE(db.data.qryUsers->state(), kzo::db::Dataset::Browse);
    }

    void postErrorShowsServerMessage()
    {
        OptionsShop db(QStringLiteral("0100000000"));
        // The trigger makes the server reject every UPDATE of jos_users with its own message text,
        // which the dialog is expected to pass on unchanged through the PlainMessage answer.
        db.shop.run(QStringLiteral("CREATE TRIGGER no_option_writes BEFORE UPDATE ON jos_users FOR EACH ROW "
                                   "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'options are read-only today'"));
        QStringList shown;
        // Installed before the click and cleared again in cleanup.
        kzo::answers::set(kzo::answers::PlainMessage,
                          kzo::answers::seeing([&shown](const QString &text) { shown << text; }));
        TdlgOptions dialog(db.session);
        dialog.Prepare();
        dialog.show();
        QCheckBox *price = box(dialog, QStringLiteral("chkPrice"));

        click(price);

        QCOMPARE(shown, QStringList{QStringLiteral("options are read-only today")});
        QVERIFY(!price->isChecked()); // back to what is stored
        QCOMPARE(db.stored().toString(), QStringLiteral("0100000000"));
        // After the failure qryUsers is back in Browse with the stored value, so neither the box
        // nor the data module keeps the rejected change.
        QCOMPARE(db.data.qryUsers->state(), kzo::db::Dataset::Browse);
        QCOMPARE(db.data.qryUsers->asString(QStringLiteral("opties")), QStringLiteral("0100000000"));
    }

    // Needs no shop: the login button acts only on the UserSettings of the session's edition. Of
    // the four keys only UserName, Password and AutoLogin go; ColorSplash stays, and the button is
    // disabled once used.
    void clearLogin()
    {
        UserSettings settings(kEdition);
        settings.setString(QStringLiteral("UserName"), QStringLiteral("Anna"));
        settings.setString(QStringLiteral("Password"), QStringLiteral("annapw"));
        settings.setInteger(QStringLiteral("AutoLogin"), 1);
        settings.setInteger(QStringLiteral("ColorSplash"), 0x46C6A3);
        TMainData data;
        kzo::Session session(data);
        session.setEdition(kEdition);
        TdlgOptions dialog(session);
        dialog.show();
        auto *clear = dialog.findChild<kzo::ThemedButton *>(QStringLiteral("btnClearLogin"));

        QTest::mouseClick(clear, Qt::LeftButton);

        QVERIFY(!settings.contains(QStringLiteral("UserName")));
        QVERIFY(!settings.contains(QStringLiteral("Password")));
        QVERIFY(!settings.contains(QStringLiteral("AutoLogin")));
        QCOMPARE(settings.integer(QStringLiteral("ColorSplash")), std::optional<qint64>(0x46C6A3));
        QVERIFY(!clear->isEnabled());
    }

private:
    // A member, so it exists from the construction of the test object, before initTestCase checks
    // it.
    SettingsSandbox m_sandbox;
};

QTEST_MAIN(TestOptions)
#include "tst_options.moc"

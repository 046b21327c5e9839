/*
 * Validates and stores a new password for the account on which dbUsers stands. passwordRefusal
 * checks the typed text, and storedPassword salts it through passwordText. cxButton1Click writes
 * the result with edit, setValue and post on dbUsers, and cancels the edit on failure. The dialog
 * follows dbUsers' currentChanged, opened and closed signals, so the account shown and the Save
 * button track the current row. createPasswordDialog builds and themes the dialog, and
 * ShowChangePassword runs it modally. It closes with 1 after a save and 2 on Cancel.
 */
#include "shell/passworddialog.h"

#include "db/dberror.h"
#include "db/query.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/login.h"
#include "shell/maindata.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRandomGenerator>
#include <QVBoxLayout>

using kzo::GradientPanel;
using kzo::namedLabel;
using kzo::pixelFont;
using kzo::setFontFamily;
using kzo::ThemedButton;

namespace {

constexpr kzo::ColorValue clYellow = 0x00FFFF;
constexpr kzo::ColorValue clMaroon = 0x000080;

bool hasCurrentRow(const kzo::db::Query *users)
{
    // An open query with a negative recNo counts as having no row, so an empty result disables
    // Save.
    return users->isOpen() && users->recNo() >= 0;
}

} // namespace

QString passwordRefusal(const QString &typed)
{
    // The length test comes first, so empty text never reaches front() and back() below.
    if (typed.size() < MinPasswordLength)
        return QStringLiteral("Password should be at least 6 characters");
    // Only blanks at either end are refused; blanks inside the password are kept.
    if (typed.front().isSpace() || typed.back().isSpace())
        return QStringLiteral("The password begins or ends with a blank. Please remove it: at log-in the password is "
                              "taken exactly as typed.");
    return {};
}

QString storedPassword(const QString &password)
{
    // QRandomGenerator::system() draws from the operating system's secure source, not a seeded
    // sequence.
    const quint64 random = QRandomGenerator::system()->generate64();
    // Base 16, width 16, padded with '0', so the salt is always 16 lowercase hex digits; 0xABC
    // gives "0000000000000abc".
    const QString salt = QStringLiteral("%1").arg(random, 16, 16, QLatin1Char('0'));
    return passwordText(password, salt);
}

TdlgPassword::TdlgPassword(TMainData &data, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data)
{
    setObjectName(QStringLiteral("dlgPassword"));
    setFixedSize(545, 233);

    RzPanel1 = new GradientPanel(this);
    RzPanel1->setObjectName(QStringLiteral("RzPanel1"));
    RzPanel1->setGradient(clYellow, clMaroon);
    kzo::fillWith(this, RzPanel1);

    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Change password "), RzPanel1);
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 19));
    cxLabel3 = namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("User :"), RzPanel1);
    lblUsername = namedLabel(QStringLiteral("lblUsername"), QString(), RzPanel1);

    cxTextEdit1 = new QLineEdit(RzPanel1);
    cxTextEdit1->setObjectName(QStringLiteral("cxTextEdit1"));
    cxTextEdit1->setFixedWidth(297);
    cxTextEdit1->setFont(pixelFont(cxTextEdit1->font(), 15));
    cxTextEdit1->setMaxLength(100); // far beyond any password; only its digest is stored
    cxLabel2 = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("New password :"), RzPanel1, cxTextEdit1);

    cxButton1 = new ThemedButton(QStringLiteral("Save"), RzPanel1);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new ThemedButton(QStringLiteral("Cancel"), RzPanel1);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    connect(cxButton1, &QPushButton::clicked, this, &TdlgPassword::cxButton1Click);
    // Cancel closes with 2, which callers can tell apart from 1 after a save and from 0 when
    // Escape rejects.
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(2); });

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(14);
    grid->addWidget(cxLabel3, 0, 0);
    grid->addWidget(lblUsername, 0, 1);
    grid->addWidget(cxLabel2, 1, 0);
    grid->addWidget(cxTextEdit1, 1, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);

    auto *layout = new QVBoxLayout(RzPanel1);
    layout->setContentsMargins(32, 20, 32, 20);
    layout->addWidget(cxLabel1);
    layout->addSpacing(16);
    layout->addLayout(grid);
    layout->addStretch(1);
    layout->addLayout(buttons);

    // The account shown, and whether there is one to save for, follow dbUsers.
    kzo::db::Query *users = m_data.dbUsers;
    connect(users, &kzo::db::Dataset::currentChanged, this, &TdlgPassword::showAccount);
    connect(users, &kzo::db::Dataset::opened, this, &TdlgPassword::showAccount);
    connect(users, &kzo::db::Dataset::closed, this, &TdlgPassword::showAccount);
    // Called once here so the label and the Save button match dbUsers before any signal arrives.
    showAccount();
    cxTextEdit1->setFocus();
}

void TdlgPassword::showAccount()
{
    kzo::db::Query *users = m_data.dbUsers;
    const bool current = hasCurrentRow(users);
    lblUsername->setText(current ? users->asString(QStringLiteral("username")) + QStringLiteral(" : ")
                                 + users->asString(QStringLiteral("name"))
                                 : QString());
    cxButton1->setEnabled(current);
}

void TdlgPassword::cxButton1Click()
{
    kzo::db::Query *users = m_data.dbUsers;
    // This repeats the button's enabled check, so a click with no current row stores nothing.
    if (!hasCurrentRow(users))
        return;

    const QString password = cxTextEdit1->text();
    const QString why = passwordRefusal(password);
    // A refused password leaves the dialog open with the text still in the field.
    if (!why.isEmpty()) {
        ShowMessageDialog(this, why);
        return;
    }

    try {
        // The salted form is built before edit(), so a failure here leaves no edit open.
        const QString stored = storedPassword(password);
        users->edit();
        users->setValue(QStringLiteral("password"), stored);
        users->post();
    } catch (const kzo::db::WriteConflict &) {
        // Cancelling drops the pending edit, so the next Save starts a new edit from the row as it
        // stands.
        users->cancel();
        ShowMessageDialog(this,
                          QStringLiteral("Someone else changed the password of this account meanwhile. Nothing "
                                         "has been saved; Save again to set yours."));
        return;
    } catch (const std::exception &e) {
        // The account keeps its old password; the user may try again or cancel.
        if (users->isEditing())
            users->cancel();
        // A DbError shows its own message, and any other exception shows what().
        const auto *dbError = dynamic_cast<const kzo::db::DbError *>(&e);
        ShowMessageDialog(this, dbError ? dbError->message() : QString::fromLocal8Bit(e.what()));
        return;
    }
    // Reached only once post() has returned without throwing.
    done(1);
}

std::unique_ptr<TdlgPassword> createPasswordDialog(QWidget *owner, TMainData &data)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgPassword>(data, owner);
    dlg->applyTheme(t);
    return dlg;
}

void TdlgPassword::applyTheme(const kzo::TTheme &t)
{
    for (QWidget *w :
         {static_cast<QWidget *>(cxLabel1), static_cast<QWidget *>(cxLabel2), static_cast<QWidget *>(cxLabel3),
          static_cast<QWidget *>(lblUsername), static_cast<QWidget *>(cxTextEdit1)})
        setFontFamily(w, t.ShopFont);
    for (ThemedButton *b : {cxButton1, cxButton2})
        kzo::themeButton(b, t, kzo::ButtonHotText | kzo::ButtonFontName);
}

void ShowChangePassword(QWidget *owner, TMainData &data)
{
    auto dlg = createPasswordDialog(owner, data);
    // The QPointer becomes null if the dialog is destroyed while it runs, for instance along with
    // its parent window.
    QPointer<TdlgPassword> alive(dlg.get());
    kzo::answers::runDialog(dlg.get());
    // In that case the unique_ptr is released, so it does not delete the dialog a second time.
    if (!alive)
        (void)dlg.release();
}

/*
 * Reads and writes the ten-character options string and runs the dialog that edits it.
 * normalizedOptions turns a stored value into a string of at least ten characters, optionChecked
 * reads one position and withOption sets one. TdlgOptions builds its widgets in the constructor,
 * and Prepare must run next to theme them and set the six boxes from the session's options.
 * ShowOptions does this after handing the dialog to `watch`. Each box click saves its position
 * through the session at once, and only a save that succeeded raises menuBarHidden or tabsHidden.
 */
#include "shell/options.h"

#include "db/dberror.h"
#include "platform/answers.h"
#include "platform/plainmessage.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/usersettings.h"
#include "platform/widgethelpers.h"
#include "shell/login.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>

QString normalizedOptions(const QVariant &opties)
{
    if (opties.isNull())
        return QString::fromLatin1(options::Default);
    QString text = opties.toString();
    // A longer value is kept whole, so characters past the tenth pass through; "011" becomes
    // "0110000000".
    if (text.size() < options::Length)
        text = text.leftJustified(options::Length, QLatin1Char('0'));
    return text;
}

bool optionChecked(const QString &opties, int position)
{
    // A position outside the string reads as off rather than failing: position 0, or 7 on a
    // six-character string, gives false.
    return position >= 1 && position <= opties.size() && opties.at(position - 1) != QLatin1Char('0');
}

QString withOption(const QString &opties, int position, bool on)
{
    Q_ASSERT(position >= 1);
    // Pads to ten characters, or to `position` when that is further, before writing; "01" with
    // position 4 on gives "0101000000".
    QString text = opties.leftJustified(std::max<qsizetype>(options::Length, position), QLatin1Char('0'));
    text[position - 1] = on ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

TdlgOptions::TdlgOptions(kzo::Session &session, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint), m_session(session)
{
    setObjectName(QStringLiteral("dlgOptions"));
    setFixedSize(271, 426);
    QFont formFont; // the form's own font size, so the longest caption fits
    formFont.setPixelSize(11);
    setFont(formFont);

    Panel = kzo::addPanel(this);
    Panel->setGradient(0x51C4A9, 0xFFFFFF);

    lblTitle = new QLabel(QStringLiteral("Program Options :"), Panel);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont;
    titleFont.setPixelSize(19);
    lblTitle->setFont(titleFont);

    btnClearLogin = new kzo::ThemedButton(QStringLiteral("Clear User details from login"), Panel);
    btnClearLogin->setObjectName(QStringLiteral("btnClearLogin"));
    chkMenu = kzo::namedCheckBox(QStringLiteral("chkMenu"), QStringLiteral("Hide Menu Bar"), Panel);
    chkTabs = kzo::namedCheckBox(QStringLiteral("chkTabs"), QStringLiteral("Hide Tabs "), Panel);
    chkEmptyStock =
        kzo::namedCheckBox(QStringLiteral("chkEmptyStock"), QStringLiteral("Hide empty stock on startup"), Panel);
    chkPrice = kzo::namedCheckBox(QStringLiteral("chkPrice"), QStringLiteral("Hide pricing while shopping"), Panel);
    chkSingleItemWarning = kzo::namedCheckBox(QStringLiteral("chkSingleItemWarning"),
                                              QStringLiteral("Do not warn on deleting single items"), Panel);
    chkWarn = kzo::namedCheckBox(QStringLiteral("chkWarn"), QStringLiteral("Warn on exit, with items in shoppingcart"),
                                 Panel);
    // These two show checked until Prepare calls setBoxes, so a dialog that was never prepared
    // shows them on.
    chkMenu->setChecked(true);
    chkTabs->setChecked(true);
    RzButton4 = new kzo::ThemedButton(QStringLiteral("OK"), Panel);
    RzButton4->setObjectName(QStringLiteral("RzButton4"));
    // Enter presses OK, which only accepts.
    RzButton4->setDefault(true);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(12, 12, 12, 16);
    layout->addWidget(lblTitle);
    layout->addSpacing(8);
    layout->addWidget(btnClearLogin);
    layout->addSpacing(12);
    for (QCheckBox *box : {chkMenu, chkTabs, chkEmptyStock, chkPrice, chkSingleItemWarning, chkWarn})
        layout->addWidget(box);
    layout->addStretch();
    layout->addWidget(RzButton4, 0, Qt::AlignHCenter);

    // clicked, not toggled: setting the boxes from the string saves nothing.
    connect(chkMenu, &QCheckBox::clicked, this, &TdlgOptions::chkMenuClick);
    connect(chkTabs, &QCheckBox::clicked, this, &TdlgOptions::chkTabsClick);
    connect(chkEmptyStock, &QCheckBox::clicked, this, &TdlgOptions::chkEmptyStockClick);
    connect(chkWarn, &QCheckBox::clicked, this, &TdlgOptions::chkWarnClick);
    connect(chkSingleItemWarning, &QCheckBox::clicked, this, &TdlgOptions::chkSingleItemWarningClick);
    connect(chkPrice, &QCheckBox::clicked, this, &TdlgOptions::chkPriceClick);
    connect(btnClearLogin, &QPushButton::clicked, this, &TdlgOptions::btnClearLoginClick);
    // OK saves nothing further, since each click has already been stored.
    connect(RzButton4, &QPushButton::clicked, this, &QDialog::accept);
}

void TdlgOptions::Prepare()
{
    const kzo::TTheme &t = kzo::theme();
    kzo::themeButton(RzButton4, t);
    kzo::themeButton(btnClearLogin, t);
    kzo::themeFonts(this, t); // the title and the six boxes
    // Called on every Prepare, so a second Prepare reads the session's options again.
    setBoxes(m_session.userOptions());
}

void TdlgOptions::setBoxes(const QString &opties)
{
    chkMenu->setChecked(optionChecked(opties, options::HideMenuBar));
    chkTabs->setChecked(optionChecked(opties, options::HideTabs));
    chkEmptyStock->setChecked(optionChecked(opties, options::HideEmptyStock));
    chkWarn->setChecked(optionChecked(opties, options::WarnOnExit));
    chkSingleItemWarning->setChecked(optionChecked(opties, options::NoSingleItemWarning));
    chkPrice->setChecked(optionChecked(opties, options::HidePrice));
}

bool TdlgOptions::saveBox(QCheckBox *box, int position)
{
    try {
        // When clicked fires the box already shows its new state, which is what gets stored.
        m_session.storeUserOption(position, box->isChecked());
        return true;
    } catch (const kzo::db::DbError &e) {
        // The box goes back to what the database still holds.
        box->setChecked(!box->isChecked());
        // The message comes after the box is set back, so the dialog already shows the stored
        // state.
        kzo::plainMessage(this, e.message());
        return false;
    }
}

void TdlgOptions::chkMenuClick()
{
    // The signal carries the state that was just saved; a failed save raises nothing.
    if (saveBox(chkMenu, options::HideMenuBar))
        Q_EMIT menuBarHidden(chkMenu->isChecked());
}

void TdlgOptions::chkTabsClick()
{
    if (saveBox(chkTabs, options::HideTabs))
        Q_EMIT tabsHidden(chkTabs->isChecked());
}

void TdlgOptions::chkEmptyStockClick()
{
    // Only the menu-bar and tabs boxes raise signals; this one just stores its position.
    saveBox(chkEmptyStock, options::HideEmptyStock);
}

void TdlgOptions::chkWarnClick()
{
    saveBox(chkWarn, options::WarnOnExit);
}

void TdlgOptions::chkSingleItemWarningClick()
{
    saveBox(chkSingleItemWarning, options::NoSingleItemWarning);
}

void TdlgOptions::chkPriceClick()
{
    saveBox(chkPrice, options::HidePrice);
}

void TdlgOptions::btnClearLoginClick()
{
    // The settings are opened for the session's edition, so only that edition's saved log-in is
    // forgotten.
    kzo::UserSettings settings(m_session.edition());
    forgetCredentials(settings);
    // The button stays disabled for the rest of this showing, since there is nothing left to
    // clear.
    btnClearLogin->setEnabled(false);
}

void ShowOptions(QWidget *owner, kzo::Session &session, const std::function<void(TdlgOptions &dialog)> &watch)
{
    TdlgOptions dialog(session, owner);
    // `watch` is optional and runs before Prepare and before the dialog is shown, so its
    // connections are in place before any click.
    if (watch)
        watch(dialog);
    dialog.Prepare();
    // The dialog lives on the stack and is destroyed when this returns.
    kzo::answers::runDialog(&dialog);
}

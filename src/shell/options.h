#pragma once

#include "platform/themedwidgets.h"

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QString>
#include <QVariant>
#include <functional>

namespace kzo {
class Session;
}

// The options string jos_users.opties: ten characters "0"/"1", position 1
// first. 1 hides the menu bar, 2 the tabs, 3 empty stock when the shop
// opens, 4 warns on exit with a filled cart, 5 skips the question before
// deleting a single line, 6 hides prices; 7 to 10 are carried along.
namespace options {
constexpr int HideMenuBar = 1;
constexpr int HideTabs = 2;
constexpr int HideEmptyStock = 3;
constexpr int WarnOnExit = 4;
constexpr int NoSingleItemWarning = 5;
constexpr int HidePrice = 6;
constexpr int Length = 10;
constexpr const char *Default = "0100000000";
} // namespace options

// The value as the options string: NULL gives the default "0100000000"; a
// shorter value is padded with "0" to ten characters.
QString normalizedOptions(const QVariant &opties);
// Whether a position (from 1) is on: any character but "0"; a missing one is off.
bool optionChecked(const QString &opties, int position);
// The string with one position set to "1" or "0", the others unchanged.
QString withOption(const QString &opties, int position, bool on);

// The options dialog: every box click is saved at once in the options of the
// session's account.
class TdlgOptions : public QDialog
{
    Q_OBJECT
public:
    // "Clear User details from login" forgets the log-in saved for the session's edition.
    explicit TdlgOptions(kzo::Session &session, QWidget *owner = nullptr);

    // Themes the buttons and fonts and sets the boxes from the account's options.
    void Prepare();
    // Sets the six boxes from an options string; writes nothing.
    void setBoxes(const QString &opties);

Q_SIGNALS:
    // A saved click on "Hide Menu Bar" / "Hide Tabs": the main window follows.
    void menuBarHidden(bool hidden);
    void tabsHidden(bool hidden);

private:
    kzo::GradientPanel *Panel;
    QLabel *lblTitle;
    kzo::ThemedButton *btnClearLogin;
    QCheckBox *chkMenu;
    QCheckBox *chkTabs;
    QCheckBox *chkEmptyStock;
    QCheckBox *chkPrice;
    QCheckBox *chkSingleItemWarning;
    QCheckBox *chkWarn;
    kzo::ThemedButton *RzButton4;

    void chkMenuClick();
    void chkTabsClick();
    void chkEmptyStockClick();
    void chkWarnClick();
    void chkSingleItemWarningClick();
    void chkPriceClick();
    void btnClearLoginClick();
    // Saves a box's position; false (and the box set back) when it failed.
    bool saveBox(QCheckBox *box, int position);

    kzo::Session &m_session;
};

// Shows the options dialog modally for the session's account; `watch` is
// handed the dialog first, to connect to its signals.
void ShowOptions(QWidget *owner, kzo::Session &session, const std::function<void(TdlgOptions &dialog)> &watch = {});

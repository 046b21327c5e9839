#pragma once

class QGridLayout;

#include "platform/themedwidgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class TMainData;

// The log-in window. Created at its short height (edition picture, caption
// and connection state only); Grow() uncovers the fields once the database
// is ready. The outcome is reported through continueSignal(): "Check" after
// a successful log-in, "exit" after the Exit button.
class TSplashForm : public QWidget
{
    Q_OBJECT
public:
    TSplashForm(const QString &edition, TMainData &data, const QStringList &arguments, QWidget *owner = nullptr);

    // Heights for a DPI value: short while connecting, full with the fields.
    static int shortHeight(int dpi);
    static int fullHeight(int dpi);

    // Full height: the user name and password fields, the buttons and the
    // remember boxes become visible and usable.
    void Grow();
    // Fills the fields and boxes from the edition's remembered log-in, moves
    // the focus accordingly and clears the signal; the caller then logs in at
    // once when chkAutoLogin is checked.
    void FillFromStoredCredentials();
    // The "WEB" mode: no remember boxes (remembered values are still used).
    void HideRememberBoxes();

    // The log-in check. Success: signal "Check", the failure label hidden,
    // the remember boxes written. Failure: the failure label shown. Throws
    // kzo::db::DbError on a database error.
    void btnLoginClick();
    // The Exit button: clears the password field and signals "exit".
    void cxButton1Click();

    // "Auto-Login" is checked: the start-up logs in without waiting.
    bool autoLogin() const;
    // The connection's state shown above the log-in fields.
    void setConnectionState(const QString &text);

    QString continueSignal() const;
    void setContinueSignal(const QString &signal);

Q_SIGNALS:
    // The caption of lblContinue changed (to "", "Check" or "exit").
    void continueChanged(const QString &signal);

protected:
    // Closed by the window manager while the start-up waits: the same as Exit.
    void closeEvent(QCloseEvent *event) override;

private:
    kzo::GradientPanel *Panel;
    QLabel *cxImage1;
    QList<QLabel *> editionPictures; // every picture, cxImage1 first
    QLabel *lblWidth;
    QLabel *lblHeight;
    QLabel *Prog;
    QLabel *cxLabel2;
    QLabel *lblLoginStatus;
    QLabel *cxLabel1;
    QLineEdit *UserNameEdit;
    QLabel *cxLabel3;
    QLineEdit *PasswordEdit;
    kzo::ThemedButton *btnLogin;
    kzo::ThemedButton *btnExit;
    QCheckBox *chkUserName;
    QCheckBox *chkPassword;
    QCheckBox *chkAutoLogin;

    void FormCreate();
    void buildWidgets();
    QGridLayout *buildHeader();
    void buildLoginFields();
    void loginClicked();
    // Opens the connection again after the server went away; false when it
    // cannot be opened.
    bool reconnectForLogin();

    QString m_edition;
    TMainData &m_data;
    QStringList m_args;
    QWidget *m_fields;   // everything below the connection state
    QLabel *lblContinue; // hidden: read through continueSignal()
};

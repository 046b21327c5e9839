#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class TMainData;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo

// Shortest password the dialog accepts, blanks at the ends not counted.
constexpr int MinPasswordLength = 6;

// The stored form of a password: the server's MD5 of the password followed
// by a fresh salt (16 hex digits of a server UUID), then ":" and the salt.
// Throws kzo::db::DbError when the server cannot be asked.
QString storedPassword(TMainData &data, const QString &password);

// Sets a new password for the account on which dbUsers stands. Save is
// available only while dbUsers has a current row.
class TdlgPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPassword(TMainData &data, QWidget *owner = nullptr);

    kzo::GradientPanel *RzPanel1;
    QLabel *cxLabel1;
    QLabel *cxLabel3;
    QLabel *lblUsername;
    QLabel *cxLabel2;
    QLineEdit *cxTextEdit1;
    kzo::ThemedButton *cxButton1; // "Save"
    kzo::ThemedButton *cxButton2; // "Cancel"

public Q_SLOTS:
    // Stores the typed password (trimmed) and closes with result 1; a too
    // short password or a database error is shown and the dialog stays.
    void cxButton1Click();

private:
    void showAccount();

    TMainData &m_data;
};

// The dialog as ShowChangePassword shows it (themed, filled), not yet run.
std::unique_ptr<TdlgPassword> createPasswordDialog(QWidget *owner, TMainData &data);
// Runs the password dialog modally for dbUsers' current account.
void ShowChangePassword(QWidget *owner, TMainData &data);

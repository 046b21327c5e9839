#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class TMainData;
namespace kzo {
class GradientPanel;
class ThemedButton;
struct TTheme;
} // namespace kzo

// Shortest password the dialog accepts.
constexpr int MinPasswordLength = 6;

// Why a typed password cannot be set, or an empty text when it can: too
// short, or blanks at its start or end (the log-in takes the password
// exactly as typed, so they are refused rather than dropped unseen).
QString passwordRefusal(const QString &typed);

// The stored form of a password with a fresh salt of 16 random hex digits
// (passwordText of the log-in); a new salt every time.
QString storedPassword(const QString &password);

// Sets a new password for the account on which dbUsers stands. Save is
// available only while dbUsers has a current row.
class TdlgPassword : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgPassword(TMainData &data, QWidget *owner = nullptr);
    // The theme's font on the captions and the field, its look on the buttons.
    void applyTheme(const kzo::TTheme &theme);

public Q_SLOTS:
    // Stores the typed password and closes with result 1; a refused
    // password or a database error is shown and the dialog stays.
    void cxButton1Click();

private:
    kzo::GradientPanel *RzPanel1;
    QLabel *cxLabel1;
    QLabel *cxLabel3;
    QLabel *lblUsername;
    QLabel *cxLabel2;
    QLineEdit *cxTextEdit1;
    kzo::ThemedButton *cxButton1; // "Save"
    kzo::ThemedButton *cxButton2; // "Cancel"

    void showAccount();

    TMainData &m_data;
};

// The dialog as ShowChangePassword shows it (themed, filled), not yet run.
std::unique_ptr<TdlgPassword> createPasswordDialog(QWidget *owner, TMainData &data);
// Runs the password dialog modally for dbUsers' current account.
void ShowChangePassword(QWidget *owner, TMainData &data);

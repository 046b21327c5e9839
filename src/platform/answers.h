#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QDialog;

namespace kzo {

class Report;

// Tests answer instead of the user. Every message, question, modal dialog,
// file choice, document opened and report previewed or printed asks here
// first: while a test has set an answer for its kind, no window opens and
// the routine takes the test's answer instead.
namespace answers {

// The kinds of the routines without a dialog of their own; a modal dialog's
// kind is its objectName ("dlgEditCategory", "frmReservationEdit", ...).
inline const QString Message = QStringLiteral("message");           // the themed message box
inline const QString YesNo = QStringLiteral("yesNo");               // the themed question: true for "&Yes"
inline const QString PlainMessage = QStringLiteral("plainMessage"); // the unthemed message box
inline const QString SaveFile = QStringLiteral("saveFile");         // the chosen path; empty to cancel
inline const QString OpenFile = QStringLiteral("openFile");         // the chosen file; empty to cancel
inline const QString OpenDocument = QStringLiteral("openDocument"); // whether the launcher took it
inline const QString ReportPreview = QStringLiteral("reportPreview");
inline const QString ReportPrint = QStringLiteral("reportPrint");
// Any modal dialog that has no answer of its own kind.
inline const QString AnyDialog = QStringLiteral("anyDialog");

// What is put before the user.
struct Question
{
    Question(QString kind, QString text = {}) : kind(std::move(kind)), text(std::move(text)) { }

    QString kind;
    QString text;                   // the message or question; the proposed file name; the address opened
    QStringList choices;            // the entries of a list to choose one from
    bool focusNo = false;           // a question that starts on "&No"
    QDialog *dialog = nullptr;      // the built dialog, which an answer may fill in and press
    const Report *report = nullptr; // the report previewed or printed
};

// The answer: the dialog's result, the chosen entry's index or path, true
// for yes; ignored for a message.
using Answer = std::function<QVariant(const Question &question)>;

// Answers every question of `kind` while set; an empty function removes it.
void set(const QString &kind, Answer answer);
// Removes every answer.
void clear();
// The test's answer to the question, or nothing when no test answers its kind.
std::optional<QVariant> ask(const Question &question);
// Runs a built dialog modally, or takes the test's answer for its kind
// (then AnyDialog); its result, or QDialog::Rejected when the dialog was
// taken down meanwhile.
int runDialog(QDialog *dialog);

// The common shapes of an answer: the result given by the built dialog
// (filled in and pressed, or looked at), a message only seen, and a
// question answered from its text (and where its focus starts).
Answer byDialog(std::function<int(QDialog *dialog)> answer);
Answer seeing(std::function<void(const QString &text)> see);
Answer yesOrNo(std::function<bool(const QString &text, bool focusNo)> answer);
// An answer from the text alone: the chosen path, whether the launcher took it.
Answer byText(std::function<QVariant(const QString &text)> answer);
// A report previewed or printed, only seen.
Answer seeingReport(std::function<void(const Report &report)> see);

} // namespace answers
} // namespace kzo

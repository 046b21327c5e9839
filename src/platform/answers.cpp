/*
 * Keeps one test answer per kind in a file-level hash and sends questions through it. ask copies
 * the answer for the question's kind and calls it. runDialog tries the dialog's objectName, then
 * AnyDialog, before running the dialog modally. The builders wrap narrower callbacks into the
 * Answer shape, taking the text, focus, dialog or report from the Question.
 */
#include "platform/answers.h"

#include <QDialog>
#include <QHash>
#include <QPointer>

namespace kzo::answers {

namespace {
QHash<QString, Answer> g_answers;
}

void set(const QString &kind, Answer answer)
{
    // An empty std::function tests false, so set(kind, {}) removes the kind's answer.
    if (answer)
        g_answers.insert(kind, std::move(answer));
    else
        g_answers.remove(kind);
}

void clear()
{
    g_answers.clear();
}

std::optional<QVariant> ask(const Question &question)
{
    // A copy: the answer may replace itself while it runs.
    const Answer answer = g_answers.value(question.kind);
    if (!answer)
        return std::nullopt;
    return answer(question);
}

int runDialog(QDialog *dialog)
{
    // The objectName is used only when it has an answer of its own; otherwise an AnyDialog answer
    // covers the dialog.
    Question question(g_answers.contains(dialog->objectName()) ? dialog->objectName() : AnyDialog);
    question.dialog = dialog;
    if (const std::optional<QVariant> answer = ask(question))
        return answer->toInt();
    // The QPointer notices the dialog being deleted during exec, and Rejected is returned instead
    // of its result.
    QPointer<QDialog> alive(dialog);
    const int result = dialog->exec();
    return alive ? result : QDialog::Rejected;
}

Answer byDialog(std::function<int(QDialog *dialog)> answer)
{
    return [answer = std::move(answer)](const Question &q) { return QVariant(answer(q.dialog)); };
}

Answer seeing(std::function<void(const QString &text)> see)
{
    return [see = std::move(see)](const Question &q) {
        see(q.text);
        return QVariant();
    };
}

Answer yesOrNo(std::function<bool(const QString &text, bool focusNo)> answer)
{
    return [answer = std::move(answer)](const Question &q) { return QVariant(answer(q.text, q.focusNo)); };
}

Answer byText(std::function<QVariant(const QString &text)> answer)
{
    return [answer = std::move(answer)](const Question &q) { return answer(q.text); };
}

Answer seeingReport(std::function<void(const Report &report)> see)
{
    return [see = std::move(see)](const Question &q) {
        see(*q.report);
        return QVariant();
    };
}

} // namespace kzo::answers

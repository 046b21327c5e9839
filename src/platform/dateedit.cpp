#include "platform/dateedit.h"

#include <QKeyEvent>

#include <algorithm>

namespace kzo {

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent) { }

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    if (typeMonthDigit(event)) {
        event->accept();
        return;
    }
    m_monthDigits.clear();
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_monthDigits.clear();
    QDateEdit::focusInEvent(event);
}

bool DateEdit::typeMonthDigit(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isDigit() || currentSection() != MonthSection
        || !displayFormat().contains(QLatin1String("MMM")))
        return false;
    QString typed = m_monthDigits + text;
    if (typed.toInt() > 12 || (typed.size() == 2 && typed.toInt() == 0))
        typed = text; // no month: the digit starts a new one
    const int month = typed.toInt();
    if (month >= 1)
        showMonth(month);
    const int index = currentSectionIndex();
    if (typed.size() == 1 && month <= 1) {
        // "0" or "1": a second digit may follow ("05", "12").
        m_monthDigits = typed;
        selectSection(index);
        return true;
    }
    m_monthDigits.clear();
    selectSection(std::min(index + 1, sectionCount() - 1));
    return true;
}

void DateEdit::showMonth(int month)
{
    const QDate d = date();
    const QDate first(d.year(), month, 1);
    setDate(first.addDays(std::min(d.day(), first.daysInMonth()) - 1));
}

void DateEdit::selectSection(int index)
{
    setCurrentSectionIndex(index);
    setSelectedSection(sectionAt(index));
}

} // namespace kzo

/*
 * Takes digits typed into a month shown by name or a two-digit year shown last, and passes every
 * other key to QDateEdit. m_typed holds the digits typed so far into section m_typedIn. An untaken
 * key, a focus-in or a mouse press clears it, so the next entry starts afresh. typeMonth and
 * typeYear set the date through showDate and then select the section to stay in or move to.
 */
#include "platform/dateedit.h"

#include <QKeyEvent>

#include <algorithm>

namespace kzo {

DateEdit::DateEdit(QWidget *parent) : QDateEdit(parent) { }

void DateEdit::keyPressEvent(QKeyEvent *event)
{
    // A taken digit is accepted so QDateEdit never sees it.
    if (typeDigit(event)) {
        event->accept();
        return;
    }
    m_typed.clear();
    QDateEdit::keyPressEvent(event);
}

void DateEdit::focusInEvent(QFocusEvent *event)
{
    m_typed.clear();
    QDateEdit::focusInEvent(event);
}

void DateEdit::mousePressEvent(QMouseEvent *event)
{
    m_typed.clear();
    QDateEdit::mousePressEvent(event);
}

bool DateEdit::typeDigit(const QKeyEvent *event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    if (text.size() != 1 || !text.at(0).isDigit())
        return false;
    const Section section = currentSection();
    const QString format = displayFormat();
    // "MMM" also matches the full-name format "MMMM".
    const bool monthByName = section == MonthSection && format.contains(QLatin1String("MMM"));
    // A two-digit year last in the field (a year first moves on after two digits).
    const bool shortYear = section == YearSection && currentSectionIndex() == sectionCount() - 1
        && !format.contains(QLatin1String("yyyy"));
    if (!monthByName && !shortYear)
        return false;
    // Digits typed into another section are dropped, so they never join with these.
    if (section != m_typedIn)
        m_typed.clear();
    m_typedIn = section;
    if (monthByName)
        typeMonth(m_typed + text);
    else
        typeYear(m_typed + text);
    return true;
}

void DateEdit::typeMonth(const QString &digits)
{
    QString typed = digits;
    // Typing "1" then "3" gives "13", which is over 12, so "3" (March) is kept; "00" becomes "0".
    if (typed.toInt() > 12 || (typed.size() == 2 && typed.toInt() == 0))
        typed = digits.right(1); // no month: the last digit starts a new one
    const int month = typed.toInt();
    // A lone "0" changes no date and only waits for a second digit.
    if (month >= 1)
        showDate(date().year(), month);
    const int index = currentSectionIndex();
    if (typed.size() == 1 && month <= 1) {
        // "0" or "1": a second digit may follow ("05", "12").
        m_typed = typed;
        selectSection(index);
        return;
    }
    m_typed.clear();
    // Moves on to the next section, but never past the last one.
    selectSection(std::min(index + 1, sectionCount() - 1));
}

void DateEdit::typeYear(const QString &digits)
{
    // Up to two digits: a year of the shown century; four: the whole year.
    const QString typed = digits.size() > 4 ? digits.right(1) : digits;
    const int index = currentSectionIndex();
    if (typed.size() <= 2)
        showDate(date().year() / 100 * 100 + typed.toInt(), date().month());
    else if (typed.size() == 4)
        showDate(typed.toInt(), date().month());
    // After a whole year the next digit starts a new year.
    m_typed = typed.size() == 4 ? QString() : typed;
    selectSection(index);
}

void DateEdit::showDate(int year, int month)
{
    const QDate first(year, month, 1);
    // The day is clamped to the month's length: 31 January moved to February 2026 becomes 28
    // February.
    setDate(first.addDays(std::min(date().day(), first.daysInMonth()) - 1));
}

void DateEdit::selectSection(int index)
{
    setCurrentSectionIndex(index);
    setSelectedSection(sectionAt(index));
}

} // namespace kzo

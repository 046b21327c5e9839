#pragma once

#include <QDateEdit>
#include <QString>

class QFocusEvent;
class QKeyEvent;
class QMouseEvent;

namespace kzo {

// A date field in whatever display format the program's one date format
// gives, where typing a date works as it does in "dd-MM-yyyy": a month
// shown by name ("10 Dec 2026") takes its number typed as digits ("12", or
// "1" then "2"), as well as its name typed as letters; a year shown last
// with two digits ("12/10/26") takes the whole year typed ("2026") as well
// as two digits. The rest is QDateEdit's own.
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    // Takes a digit typed into a month shown by name or a two-digit year;
    // false for any other key or section.
    bool typeDigit(const QKeyEvent *event);
    void typeMonth(const QString &digits);
    void typeYear(const QString &digits);
    // The shown date with this year and month, its day kept within the month.
    void showDate(int year, int month);
    void selectSection(int index);
    Section m_typedIn = NoSection; // the section the digits below were typed into
    QString m_typed;
};

} // namespace kzo

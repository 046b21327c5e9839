#pragma once

#include <QDateEdit>
#include <QString>

class QKeyEvent;

namespace kzo {

// A date field whose display format may write the month as a name
// ("10 Dec 2026"): typed digits still enter the month there, as they do in
// a format with the month in digits ("12" or "1" then "2" is December), and
// the month's name typed as letters works as always. Day and year sections
// are QDateEdit's own.
class DateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit DateEdit(QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;

private:
    // Takes a digit typed into a month shown by name; false for any other key.
    bool typeMonthDigit(const QKeyEvent *event);
    void showMonth(int month);
    void selectSection(int index);
    QString m_monthDigits; // the digits typed so far into the month section
};

} // namespace kzo

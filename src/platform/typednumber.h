#pragma once

class QLineEdit;
class QWidget;

namespace kzo {

// Numbers are typed as text. The editor takes every key as it comes: no
// validator drops a key it does not like, and no limit cuts a long number,
// so a number typed fast arrives whole, just as one typed key by key. What
// was typed is checked when the edit ends, against the column it is stored
// in, and a number the column cannot hold (or a text that is no number) is
// refused with a message naming the field.

// A line edit for a typed number.
QLineEdit *typedNumberEdit(QWidget *parent);

} // namespace kzo

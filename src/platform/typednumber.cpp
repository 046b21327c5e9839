#include "platform/typednumber.h"

#include <QLineEdit>

namespace kzo {

QLineEdit *typedNumberEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // A hint to on-screen keyboards; it filters nothing.
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    return edit;
}

} // namespace kzo

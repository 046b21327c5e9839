/*
 * Applies the theme to one of this folder's dialogs and centres it over its parent; callers pass
 * the panel and buttons to paint.
 */
#include "backoffice/dialogrun.h"

#include "platform/theme.h"
#include "platform/themedwidgets.h"

#include <QDialog>

namespace backoffice {

void themeDialog(QDialog *dialog, kzo::GradientPanel *panel, const QList<kzo::ThemedButton *> &buttons, bool shopFont)
{
    const kzo::TTheme &t = kzo::theme();
    panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    for (kzo::ThemedButton *b : buttons)
        kzo::themeButton(b, t, shopFont ? kzo::ButtonAll : kzo::ButtonAll & ~kzo::ButtonFontName);
    if (shopFont)
        kzo::themeFonts(dialog, t);
    kzo::centreOver(dialog, dialog->parentWidget());
}

} // namespace backoffice

#pragma once

// The common steps of this folder's modal dialogs: painted from the theme,
// centred on the owner; kzo::answers::runDialog runs them.

#include "platform/widgethelpers.h"

#include <QList>

class QDialog;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo

namespace backoffice {

// Panel gradient from the theme's gradient colours, buttons in the theme's
// button colours; with `shopFont` also the dialog's texts in the shop font.
void themeDialog(QDialog *dialog, kzo::GradientPanel *panel, const QList<kzo::ThemedButton *> &buttons, bool shopFont);

} // namespace backoffice

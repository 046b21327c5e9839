#pragma once

// The common steps of this folder's modal dialogs: painted from the theme,
// centred on the owner, run modally (or through a test's hook).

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

// Runs the dialog modally, or through the hook while one is set; its result.
int runDialog(QDialog *dialog);
// Tests answer this folder's dialogs through it; an empty function removes it.
void setDialogRunHook(kzo::DialogRunHook hook);

} // namespace backoffice

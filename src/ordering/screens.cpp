#include "ordering/screens.h"

#include "shell/mainform.h"

void registerOrderingScreens()
{
    // One line per screen: TMainForm::registerScreen(tab name, factory).
}

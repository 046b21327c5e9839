#include "backoffice/screens.h"

#include "shell/mainform.h"

void registerBackofficeScreens()
{
    // One line per screen: TMainForm::registerScreen(tab name, factory).
}

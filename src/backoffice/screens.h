#pragma once

// Makes the back-office screens and dialogs known to the main window.
void registerBackofficeScreens();

#pragma once

// Makes the shop-ordering screens and dialogs known to the main window.
void registerOrderingScreens();

#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace kzo {

// Colours are kept as the shop's settings store them: 32-bit values in
// $BBGGRR order (blue in the high byte), with two system constants.
using ColorValue = quint32;
constexpr ColorValue clDefault = 0x20000000; // the control's own default colour
constexpr ColorValue clWindow = 0xFF000005;  // the system's window background
constexpr ColorValue cl3DLight = 0xFF000016; // the system's 3-D light colour

// $BBGGRR (or a system constant) as a QColor; clDefault gives `fallback`.
QColor toQColor(ColorValue value, const QColor &fallback = QColor());

// A grid style: background, text colour and font of one kind of grid row.
struct GridStyle
{
    bool hasColor = false;
    ColorValue color = 0;
    bool hasTextColor = false;
    ColorValue textColor = 0;
    QString font;       // empty: the style sets no font
    int fontHeight = 0; // pixels, negative as in the form ("-11"); 0: none
};

// The theme every window is painted from; built once at start-up.
struct TTheme
{
    ColorValue ColorGradientStart = 0;
    ColorValue ColorGradientStop = 0;
    ColorValue ColorStatusStart = 0;
    ColorValue ColorStatusStop = 0;
    ColorValue ColorWarningGradientStart = 0;
    ColorValue ColorWarningGradientStop = 0;
    ColorValue ColorSplash = 0;
    ColorValue ColorButton = 0;
    ColorValue ColorButtonText = 0;
    ColorValue ColorButtonHot = 0;
    ColorValue ColorButtonHotText = 0;
    ColorValue ColorBack = 0;
    QString ShopFont;
    int DPISize = 96;

    GridStyle Header;
    GridStyle BackGround;
    GridStyle Selectie;
    GridStyle Odd;
    GridStyle Even;
    GridStyle ShopCaption;
};

// The theme of the running program (set by the start-up; tests set their own).
const TTheme &theme();
void setTheme(const TTheme &t);

} // namespace kzo

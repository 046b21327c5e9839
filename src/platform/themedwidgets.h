#pragma once

#include "platform/theme.h"

#include <QPushButton>
#include <QWidget>

namespace kzo {

// A panel painted with a vertical two-colour gradient (top to bottom).
class GradientPanel : public QWidget
{
    Q_OBJECT
public:
    explicit GradientPanel(QWidget *parent = nullptr);
    void setGradient(ColorValue start, ColorValue stop);
    ColorValue gradientStart() const { return m_start; }
    ColorValue gradientStop() const { return m_stop; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColorValue m_start = 0;
    ColorValue m_stop = 0;
};

// Which of the theme's button values a themed button takes.
enum ButtonThemePart {
    ButtonNormal = 0x1,
    ButtonHot = 0x2,
    ButtonFont = 0x4,      // ColorButtonText
    ButtonHotText = 0x8,   // ColorButtonHotText
    ButtonFontName = 0x10, // ShopFont
    ButtonAll = 0x1F,
};

// A push button with a normal and a hot (mouse-over) colour, and a normal
// and a hot text colour.
class ThemedButton : public QPushButton
{
    Q_OBJECT
public:
    explicit ThemedButton(const QString &text = QString(), QWidget *parent = nullptr);
    void setColors(ColorValue normal, ColorValue hot, ColorValue text, ColorValue hotText);
    ColorValue normalColor() const { return m_normal; }
    ColorValue hotColor() const { return m_hot; }
    ColorValue textColor() const { return m_text; }
    ColorValue hotTextColor() const { return m_hotText; }
    // The mouse is over the (enabled) button: it shows its hot colours.
    bool isHot() const { return m_hover && isEnabled(); }
    // A one-colour icon (its shape is what counts) drawn in the button's
    // text colour, so it reads wherever the text reads.
    void setGlyph(const QIcon &glyph);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    bool m_hover = false;
    QIcon m_glyph;
    ColorValue m_normal = clDefault;
    ColorValue m_hot = clDefault;
    ColorValue m_text = 0;
    ColorValue m_hotText = 0;
};

// Text on a colour of the theme: `text` where it reads on `back` (a contrast
// of at least 4.5:1), otherwise black or white, whichever contrasts more.
// Every text on a theme colour goes through it, whatever colours the user set.
QColor readableOn(const QColor &text, const QColor &back);
// The same on a background running from `backStart` to `backStop`: it has to
// read on both ends.
QColor readableTextColor(const QColor &text, const QColor &backStart, const QColor &backStop);
// The contrast ratio of two colours (1 to 21), from their relative luminance.
qreal contrastRatio(const QColor &a, const QColor &b);
// A signal colour (a warning's red) that keeps its hue: `text` where it reads
// on both ends of the background, otherwise the nearest darker or lighter
// shade of it that does.
QColor readableShade(const QColor &text, const QColor &backStart, const QColor &backStop);
// A label's text colour made readable on the gradient `start` to `stop`.
void setReadableText(QWidget *label, ColorValue start, ColorValue stop);

// Applies the theme's button values to a themed button (`parts` picks which).
void themeButton(ThemedButton *button, const TTheme &t = theme(), int parts = ButtonAll);
// Sets the window's font name and that of its labels, edits and check boxes to ShopFont.
void themeFonts(QWidget *window, const TTheme &t = theme());

} // namespace kzo

/*
 * Paints gradient panels and themed buttons from the theme's ColorValues and keeps text readable
 * on them by choosing colours by contrast ratio. themeButton copies the chosen theme values into a
 * button. The button's paintEvent picks its normal or hot set from the hover state, passes the
 * text colour through readableOn, and then either leaves the drawing to the platform style or
 * fills the button itself. readableOn, readableTextColor and readableShade all measure with
 * contrastRatio against a threshold of 4.5.
 */
#include "platform/themedwidgets.h"

#include <algorithm>
#include <cmath>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace kzo {

GradientPanel::GradientPanel(QWidget *parent) : QWidget(parent) { }

void GradientPanel::setGradient(ColorValue start, ColorValue stop)
{
    m_start = start;
    m_stop = stop;
    update();
}

void GradientPanel::paintEvent(QPaintEvent *)
{
    const QColor window = palette().color(QPalette::Window);
    // The gradient runs from y 0 to the widget's height, so the colours blend top to bottom; an
    // end set to clDefault falls back to the palette's window colour.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, toQColor(m_start, window));
    gradient.setColorAt(1, toQColor(m_stop, window));
    QPainter(this).fillRect(rect(), gradient);
}

ThemedButton::ThemedButton(const QString &text, QWidget *parent) : QPushButton(text, parent) { }

void ThemedButton::setColors(ColorValue normal, ColorValue hot, ColorValue text, ColorValue hotText)
{
    m_normal = normal;
    m_hot = hot;
    m_text = text;
    m_hotText = hotText;
    update();
}

void ThemedButton::enterEvent(QEnterEvent *event)
{
    m_hover = true;
    update();
    QPushButton::enterEvent(event);
}

void ThemedButton::leaveEvent(QEvent *event)
{
    m_hover = false;
    update();
    QPushButton::leaveEvent(event);
}

void ThemedButton::paintEvent(QPaintEvent *)
{
    // isHot is false while the button is disabled, so a disabled button keeps its normal colours
    // even under the mouse.
    const bool hot = isHot();
    const ColorValue back = hot ? m_hot : m_normal;
    // The text reads on the button's colour, whatever colours the theme gives.
    const QColor text = readableOn(toQColor(hot ? m_hotText : m_text, palette().color(QPalette::ButtonText)),
                                   toQColor(back, palette().color(QPalette::Button)));

    QStylePainter p(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // A disabled button keeps the style's disabled text colour instead of the theme's.
    if (isEnabled())
        option.palette.setColor(QPalette::ButtonText, text);

    if (back == clDefault) {
        // The platform's own button look, with the theme's text colour.
        p.drawControl(QStyle::CE_PushButton, option);
        return;
    }

    QColor fill = toQColor(back);
    if (!isEnabled()) {
        // Greyed: halfway to the disabled button colour, with disabled text.
        const QColor grey = palette().color(QPalette::Disabled, QPalette::Button);
        // Channel by channel average: a fill of (200,0,0) with a grey of (240,240,240) gives
        // (220,120,120).
        fill =
            QColor((fill.red() + grey.red()) / 2, (fill.green() + grey.green()) / 2, (fill.blue() + grey.blue()) / 2);
    } else if (isDown() || isChecked()) {
        // darker(120) divides the colour's brightness by 1.2, so the button shows as pressed or
        // checked.
        fill = fill.darker(120);
    }
    p.fillRect(rect(), fill);

    if (hasFocus()) {
        // Keyboard focus: a dotted frame in the text colour, inside the edge.
        p.setPen(
            QPen(isEnabled() ? text : option.palette.color(QPalette::Disabled, QPalette::ButtonText), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(2, 2, -3, -3));
    }

    if (!m_glyph.isNull()) {
        // SourceIn keeps the glyph's alpha and replaces its colours with the text colour, so only
        // the glyph's shape shows.
        QPixmap tinted = m_glyph.pixmap(option.iconSize, devicePixelRatio());
        QPainter ink(&tinted);
        ink.setCompositionMode(QPainter::CompositionMode_SourceIn);
        ink.fillRect(tinted.rect(), option.palette.color(QPalette::ButtonText));
        ink.end();
        option.icon = QIcon(tinted);
    }
    // The label (text and tinted icon) is laid into the style's contents rect, on top of the fill
    // and the focus frame drawn above.
    option.rect = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    p.drawControl(QStyle::CE_PushButtonLabel, option);
}

void ThemedButton::setGlyph(const QIcon &glyph)
{
    m_glyph = glyph;
    setIcon(glyph); // the size hint makes room for it
    update();
}

void themeButton(ThemedButton *button, const TTheme &t, int parts)
{
    if (!button)
        return;
    // A part left out of `parts` keeps the button's current value, so themeButton(b, t, ButtonHot)
    // changes only the hot colour.
    button->setColors(parts & ButtonNormal ? t.ColorButton : button->normalColor(),
                      parts & ButtonHot ? t.ColorButtonHot : button->hotColor(),
                      parts & ButtonFont ? t.ColorButtonText : button->textColor(),
                      parts & ButtonHotText ? t.ColorButtonHotText : button->hotTextColor());
    if ((parts & ButtonFontName) && !t.ShopFont.isEmpty()) {
        QFont f = button->font();
        f.setFamily(t.ShopFont);
        button->setFont(f);
    }
}

void themeFonts(QWidget *window, const TTheme &t)
{
    // A null window or an empty ShopFont leaves every font as it is.
    if (!window || t.ShopFont.isEmpty())
        return;
    const auto setFamily = [&t](QWidget *w) {
        QFont f = w->font();
        f.setFamily(t.ShopFont);
        w->setFont(f);
    };
    setFamily(window);
    // Check boxes are buttons too.
    const auto children = window->findChildren<QWidget *>();
    // findChildren searches recursively, so labels, edits and buttons inside nested panels get the
    // family too.
    for (QWidget *w : children) {
        if (qobject_cast<QLabel *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w))
            setFamily(w);
    }
}

namespace {

qreal luminance(const QColor &c)
{
    // Each channel is linearised from its 0..1 value and weighted; the weights sum to 1, so black
    // gives 0 and white gives 1.
    const auto channel = [](qreal v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * channel(rgb.redF()) + 0.7152 * channel(rgb.greenF()) + 0.0722 * channel(rgb.blueF());
}

} // namespace

qreal contrastRatio(const QColor &a, const QColor &b)
{
    const qreal la = luminance(a);
    const qreal lb = luminance(b);
    // The 0.05 added to both sides keeps the ratio finite: black on white gives 1.05 / 0.05 = 21,
    // and a colour on itself gives 1.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &text, const QColor &back)
{
    return readableTextColor(text, back, back);
}

QColor readableTextColor(const QColor &text, const QColor &backStart, const QColor &backStop)
{
    constexpr qreal enough = 4.5;
    if (contrastRatio(text, backStart) >= enough && contrastRatio(text, backStop) >= enough)
        return text;
    const auto worst = [&](const QColor &c) {
        return std::min(contrastRatio(c, backStart), contrastRatio(c, backStop));
    };
    const QColor black(Qt::black);
    const QColor white(Qt::white);
    // When both score the same, black wins.
    return worst(black) >= worst(white) ? black : white;
}

QColor readableShade(const QColor &text, const QColor &backStart, const QColor &backStop)
{
    constexpr qreal enough = 4.5;
    const auto worst = [&](const QColor &c) {
        return std::min(contrastRatio(c, backStart), contrastRatio(c, backStop));
    };
    if (worst(text) >= enough)
        return text;
    // Towards black and towards white in small steps; the first shade that
    // reads on both ends, the darker one when both do at the same step.
    for (int step = 1; step <= 20; ++step) {
        // keep falls from 0.95 to 0; text (200,0,0) at step 4 (keep 0.8) darkens to (160,0,0), and
        // step 20 reaches pure black.
        const qreal keep = 1.0 - step / 20.0;
        const QColor darker = QColor::fromRgbF(text.redF() * keep, text.greenF() * keep, text.blueF() * keep);
        if (worst(darker) >= enough)
            return darker;
        // lift moves each channel the same fraction towards 1: v 0.5 with keep 0.8 becomes 0.6;
        // step 20 gives white.
        const auto lift = [&](qreal v) { return v + (1.0 - v) * (1.0 - keep); };
        const QColor lighter = QColor::fromRgbF(lift(text.redF()), lift(text.greenF()), lift(text.blueF()));
        if (worst(lighter) >= enough)
            return lighter;
    }
    // Reached only when neither black nor white passes at both ends; then the better of the two is
    // returned.
    return readableTextColor(text, backStart, backStop);
}

void setReadableText(QWidget *label, ColorValue start, ColorValue stop)
{
    // Only the Active and Inactive groups get the new colour; the Disabled group keeps the
    // palette's own.
    QPalette pal = label->palette();
    const QColor window = pal.color(QPalette::Window);
    const QColor text =
        readableTextColor(pal.color(QPalette::WindowText), toQColor(start, window), toQColor(stop, window));
    for (auto group : {QPalette::Active, QPalette::Inactive})
        pal.setColor(group, QPalette::WindowText, text);
    label->setPalette(pal);
}

} // namespace kzo

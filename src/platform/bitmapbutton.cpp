/*
 * Draws a picture button that shows its hot picture while the mouse is over it and a greyed
 * picture while it is disabled. Pictures come in as pixmaps or as encoded bytes. Loaded bytes and
 * the tile drawn by defaultButtonPicture both pass through withTransparentOlive before they are
 * stored. enterEvent and leaveEvent flip m_hot_state and repaint. paintEvent shows the hot picture
 * only while one is set, and the normal picture otherwise.
 */
#include "platform/bitmapbutton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOptionFocusRect>

namespace kzo {

BitmapButton::BitmapButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover);
}

QPixmap BitmapButton::withTransparentOlive(const QImage &image)
{
    QImage img = image.convertToFormat(QImage::Format_ARGB32);
    const QRgb olive = qRgb(128, 128, 0);
    for (int y = 0; y < img.height(); ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(img.scanLine(y));
        for (int x = 0; x < img.width(); ++x)
            if ((line[x] & 0x00FFFFFF) == (olive & 0x00FFFFFF))
                line[x] = 0;
    }
    return QPixmap::fromImage(img);
}

void BitmapButton::setNormalPicture(const QPixmap &p)
{
    m_normal = p;
    // sizeHint follows the normal picture's size, so the layout is told to ask again; the hot
    // picture never changes the size, so setHotPicture only repaints.
    updateGeometry();
    update();
}

void BitmapButton::setHotPicture(const QPixmap &p)
{
    m_hot = p;
    update();
}

bool BitmapButton::loadNormalPicture(const QByteArray &bytes)
{
    QImage img;
    if (bytes.isEmpty() || !img.loadFromData(bytes))
        return false;
    setNormalPicture(withTransparentOlive(img));
    return true;
}

bool BitmapButton::loadHotPicture(const QByteArray &bytes)
{
    QImage img;
    if (bytes.isEmpty() || !img.loadFromData(bytes))
        return false;
    setHotPicture(withTransparentOlive(img));
    return true;
}

QSize BitmapButton::sizeHint() const
{
    // With no normal picture the hint falls back to 100 by 100.
    return m_normal.isNull() ? QSize(100, 100) : m_normal.size();
}

void BitmapButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // In the hot state with no hot picture set, the normal picture is shown.
    const QPixmap &pic = (m_hot_state && !m_hot.isNull()) ? m_hot : m_normal;
    if (!pic.isNull()) {
        QPixmap shown = pic;
        if (!isEnabled()) {
            QImage g = pic.toImage().convertToFormat(QImage::Format_ARGB32);
            for (int y = 0; y < g.height(); ++y) {
                QRgb *line = reinterpret_cast<QRgb *>(g.scanLine(y));
                for (int x = 0; x < g.width(); ++x) {
                    const int v = qGray(line[x]);
                    // Each pixel becomes its grey value at half its alpha: an opaque red (255,0,0)
                    // gives qGray 2805/32 = 87, drawn at alpha 127.
                    line[x] = qRgba(v, v, v, qAlpha(line[x]) / 2);
                }
            }
            shown = QPixmap::fromImage(g);
        }
        // The picture is stretched to the whole widget rectangle, whatever the widget's size.
        p.drawPixmap(rect(), shown);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect opt;
        opt.initFrom(this);
        // The focus frame is inset one pixel so it lies inside the picture's edge.
        opt.rect = rect().adjusted(1, 1, -1, -1);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &opt, &p, this);
    }
}

void BitmapButton::enterEvent(QEnterEvent *event)
{
    m_hot_state = true;
    update();
    QAbstractButton::enterEvent(event);
}

void BitmapButton::leaveEvent(QEvent *event)
{
    m_hot_state = false;
    update();
    QAbstractButton::leaveEvent(event);
}

QPixmap defaultButtonPicture(const QString &caption, const QSize &size, const QColor &colour, bool hot)
{
    QImage img(size, QImage::Format_ARGB32);
    // Everything outside the rounded tile stays olive and turns transparent in the last step.
    img.fill(qRgb(128, 128, 0)); // olive: transparent
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(img.rect()).adjusted(3, 3, -3, -3);
    QPainterPath path;
    // The corner radii are an eighth of each side, so a 64 by 32 tile gets radii of 8 and 4.
    path.addRoundedRect(r, size.width() / 8.0, size.height() / 8.0);
    p.fillPath(path, hot ? colour.lighter(130) : colour);
    p.setPen(QPen(colour.darker(150), 2));
    p.drawPath(path);
    QFont f;
    f.setBold(true);
    // The font height is an eighth of the tile's height but never under 10 pixels: 32 high gives
    // 10, 160 high gives 20.
    f.setPixelSize(qMax(10, size.height() / 8));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r.adjusted(4, 4, -4, -4), Qt::AlignCenter | Qt::TextWordWrap, caption);
    // The painter is ended before the image is converted, so that all drawing is finished first.
    p.end();
    return BitmapButton::withTransparentOlive(img);
}

} // namespace kzo

/*
 * Shows a decoded picture either stretched over the whole widget or, in Fit mode, scaled to fit
 * and multiplied by a zoom driven by the mouse wheel. Loading or clearing a picture resets the
 * zoom to 1 and repaints.
 */
#include "platform/pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

TPictureView::TPictureView(Mode mode, QWidget *parent) : QWidget(parent), m_mode(mode)
{
    setAccessibleName(QStringLiteral("Product picture"));
}

bool TPictureView::setPictureData(const QByteArray &bytes)
{
    m_image = bytes.isEmpty() ? QImage() : QImage::fromData(bytes);
    m_zoom = 1.0;
    update();
    return !m_image.isNull();
}

void TPictureView::clear()
{
    m_image = QImage();
    m_zoom = 1.0;
    update();
}

void TPictureView::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    if (m_mode == Stretch) {
        p.drawImage(rect(), m_image);
        return;
    }
    // Example: a 400×200 picture in a 100×100 box fits as 100×50. At zoom 2 it is 200×100 and is
    // drawn from x = −50, so it overflows the box evenly and stays centred.
    QSizeF size = QSizeF(m_image.size()).scaled(QSizeF(this->size()), Qt::KeepAspectRatio) * m_zoom;
    const QRectF target(QPointF((width() - size.width()) / 2.0, (height() - size.height()) / 2.0), size);
    p.drawImage(target, m_image);
}

void TPictureView::wheelEvent(QWheelEvent *event)
{
    if (m_mode != Fit || m_image.isNull()) {
        QWidget::wheelEvent(event);
        return;
    }
    // One wheel notch is 120 units, so smaller deltas give 0 steps and are ignored. Each notch
    // scales the zoom by 1.25, kept within 0.1 to 10; two notches up from 1 give 1.5625.
    const int steps = event->angleDelta().y() / 120;
    if (steps == 0)
        return;
    m_zoom = std::clamp(m_zoom * std::pow(1.25, steps), 0.1, 10.0);
    update();
    event->accept();
}

void TPictureView::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

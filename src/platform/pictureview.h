#pragma once

#include <QImage>
#include <QWidget>

// A picture box for the JPEG pictures stored in the database. Data that is
// no picture shows an empty box. In Fit mode the picture is scaled (up or
// down) to fit, keeping its proportions, and the mouse wheel zooms; in
// Stretch mode it fills the box. A click with the left button emits clicked().
class TPictureView : public QWidget
{
    Q_OBJECT
public:
    enum Mode {
        Fit,
        Stretch
    };
    explicit TPictureView(Mode mode = Fit, QWidget *parent = nullptr);

    // Loads the picture from its stored bytes; returns whether they held one.
    bool setPictureData(const QByteArray &bytes);
    void clear();
    bool hasPicture() const { return !m_image.isNull(); }
    QImage image() const { return m_image; }
    double zoom() const { return m_zoom; }

Q_SIGNALS:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    Mode m_mode;
    QImage m_image;
    double m_zoom = 1.0;
};

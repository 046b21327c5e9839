#pragma once

#include <QAbstractButton>
#include <QPixmap>

namespace kzo {

// A caption-less picture button with a normal and a hot (mouse-over)
// picture; olive ($008080, RGB 128,128,0) pixels are transparent.
class BitmapButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit BitmapButton(QWidget *parent = nullptr);

    void setNormalPicture(const QPixmap &p);
    void setHotPicture(const QPixmap &p);
    // Loads a picture from stored bytes (any format Qt reads); false and
    // nothing changed when the bytes are empty or no picture.
    bool loadNormalPicture(const QByteArray &bytes);
    bool loadHotPicture(const QByteArray &bytes);
    QPixmap normalPicture() const { return m_normal; }
    QPixmap hotPicture() const { return m_hot; }
    bool isHot() const { return m_hot_state; }

    QSize sizeHint() const override;

    // Olive made transparent.
    static QPixmap withTransparentOlive(const QImage &image);

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QPixmap m_normal;
    QPixmap m_hot;
    bool m_hot_state = false;
};

// A default picture for a button: a rounded tile with a caption, drawn in code.
QPixmap defaultButtonPicture(const QString &caption, const QSize &size, const QColor &colour, bool hot);

} // namespace kzo

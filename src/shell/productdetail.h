#pragma once

#include <QString>
#include <functional>

class QWidget;
class TMainData;

namespace kzo {

class Session;

// The product detail dialog, opened by screens of either subsystem with a
// product id (as text). The subsystem that owns the dialog registers it at
// start-up; without one nothing opens.
// The account that asks (`session`) decides whether prices show.
using ProductDetailOpener =
    std::function<void(QWidget *owner, TMainData &data, Session &session, const QString &productId)>;
void setProductDetailOpener(ProductDetailOpener opener);
void showProductDetail(QWidget *owner, TMainData &data, Session &session, const QString &productId);

// The large picture of a SKU, registered the same way by its owner.
using LargePictureOpener = std::function<void(QWidget *owner, TMainData &data, const QString &sku)>;
void setLargePictureOpener(LargePictureOpener opener);
void showLargePicture(QWidget *owner, TMainData &data, const QString &sku);

} // namespace kzo

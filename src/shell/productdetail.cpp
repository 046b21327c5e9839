/*
 * Holds one registered opener for product details and one for large pictures and forwards show
 * calls to them. A show call with no opener set does nothing, and setting an opener again replaces
 * the previous one.
 */
#include "shell/productdetail.h"

namespace kzo {

namespace {
ProductDetailOpener g_opener;
LargePictureOpener g_pictureOpener;
} // namespace

void setProductDetailOpener(ProductDetailOpener opener)
{
    g_opener = std::move(opener);
}

void showProductDetail(QWidget *owner, TMainData &data, Session &session, const QString &productId)
{
    if (g_opener)
        g_opener(owner, data, session, productId);
}

void setLargePictureOpener(LargePictureOpener opener)
{
    g_pictureOpener = std::move(opener);
}

void showLargePicture(QWidget *owner, TMainData &data, const QString &sku)
{
    if (g_pictureOpener)
        g_pictureOpener(owner, data, sku);
}

} // namespace kzo

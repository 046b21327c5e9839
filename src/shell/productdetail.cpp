#include "shell/productdetail.h"

namespace kzo {

namespace {
ProductDetailOpener g_opener;
}

void setProductDetailOpener(ProductDetailOpener opener)
{
    g_opener = std::move(opener);
}

void showProductDetail(QWidget *owner, TMainData &data, const QString &productId)
{
    if (g_opener)
        g_opener(owner, data, productId);
}

} // namespace kzo

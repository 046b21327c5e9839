#pragma once

// The three small product dialogs:
//  - the product detail (SKU, name, picture, short description, price per
//    piece and the free fields captioned per region), opened by the shop's
//    cards and by the stock list and the ranking with a product id;
//  - the large picture of the row that TMainData::dbPictures stands on,
//    opened by the product screen;
//  - the product-option menu behind the main window's Products button.
//
// Callers:
//   ShowProductDetail(this, data, session, QString::number(productId));
//   ShowLargePicture(this, data, sku);        // or an empty sku: the current row
//   const int choice = ChooseProductOption(this); // 0..5, see below

#include "platform/pictureview.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QDialog>
#include <QImage>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class QLabel;
class QPlainTextEdit;
class QTableWidget;
class TMainData;
namespace kzo {
class Session;
}

// ---- Product detail

class TdlgProductDetail : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgProductDetail(QWidget *owner = nullptr);

    // Entering the memo or the grid moves the focus on to "OK".
    void cxDBMemo1Enter();
    void cxDBVerticalGrid1Enter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgProductDetail> createProductDetail(QWidget *owner, TMainData &data,
                                                                  const kzo::Session &session,
                                                                  const QString &productId);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;                // "SKU :"
    QLabel *lblSKU;                  // product_sku
    QLabel *lblName;                 // product_name
    TPictureView *ImageView;         // the picture, hidden without a picture row
    QLabel *cxLabel2;                // "Short Description"
    QPlainTextEdit *cxDBMemo1;       // product_s_desc
    QLabel *lblPrice;                // "Price per piece : € ..." or hidden
    QTableWidget *cxDBVerticalGrid1; // rows GridVrijVeld1..8, hidden unless captioned
    kzo::ThemedButton *btnOK;
};

// The price line for a product_price value: "Price per piece : € " and the
// amount with two decimals and a point, or nothing for a zero price or for
// a product without a price row (NULL).
std::optional<QString> pricePerPieceText(const QVariant &productPrice);

// Reads the product (by product_id, as text) into data.dbQuery, points
// data.dbPictures at its SKU and builds the dialog as ShowProductDetail shows
// it, without running it; the price shows unless the session's account hides
// prices. Throws kzo::db::DbError.
std::unique_ptr<TdlgProductDetail> createProductDetail(QWidget *owner, TMainData &data, const kzo::Session &session,
                                                       const QString &productId);

// Shows the product detail modally; a database error is shown in the
// message box and the dialog does not open.
void ShowProductDetail(QWidget *owner, TMainData &data, const kzo::Session &session, const QString &productId);

// ---- Large picture

class TdlgLargePicture : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgLargePicture(QWidget *owner = nullptr);

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgLargePicture> createLargePicture(QWidget *owner, TMainData &data, const QString &sku);

    kzo::GradientPanel *Panel;
    TPictureView *cxDBImage1;
    kzo::ThemedButton *btnOK;
};

// Builds the dialog over the row data.dbPictures stands on; with a SKU,
// dbPictures is first set to that SKU and refreshed. Throws kzo::db::DbError.
std::unique_ptr<TdlgLargePicture> createLargePicture(QWidget *owner, TMainData &data, const QString &sku = {});
// Shows it modally; a database error goes to the message box.
void ShowLargePicture(QWidget *owner, TMainData &data, const QString &sku = {});

// ---- Product options

class TdlgProductOptions : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgProductOptions(QWidget *owner = nullptr);

    // Escape and F5: click "Back (F5)".
    void Action1Execute();
    // Closes with 6: the main window then opens the product requests screen.
    void btnProductRequestsClick();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgProductOptions> createProductOptions(QWidget *owner);

    kzo::GradientPanel *Panel;
    kzo::ThemedButton *btnProductDetails;    // "Product Details", result 1
    kzo::ThemedButton *btnStockReport;       // "Stock Report", result 3
    kzo::ThemedButton *btnRankingReport;     // "Product Ranking Report", result 2
    kzo::ThemedButton *btnOrderDetailReport; // "Product-Order Detail Report", result 5
    kzo::ThemedButton *btnProductRequests;   // hidden; result 6
    kzo::ThemedButton *btnBack;              // "Back (F5)", result 4
};

// The dialog result as ChooseProductOption returns it: 1 products, 2 stock
// list, 3 ranking, 4 product-order detail, 5 product requests, 0 back or
// any other way of closing.
int productOptionFromResult(int dialogResult);

std::unique_ptr<TdlgProductOptions> createProductOptions(QWidget *owner);
// Shows the product-option dialog modally and returns 0..5 as above.
int ChooseProductOption(QWidget *owner);

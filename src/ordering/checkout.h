#pragma once

// The checkout screen (tab "Overview"): the delivery address, the cart and
// the texts of the order; "Ship order" hands them to the order writer
// (ordering/orderwriter.h) and shows the outcome.

#include "ordering/orderwriter.h"
#include "shell/kzoframe.h"
#include "shell/session.h"

class QLabel;
class QVBoxLayout;
class QLineEdit;
class QPlainTextEdit;
class QScrollArea;
class QTableView;
class TMainData;
namespace kzo {
class ThemedButton;
}
namespace kzo::db {
class DatasetModel;
} // namespace kzo::db

namespace checkout {

// The same on the data module: shortages fill OutOfStock and go to the
// insufficient-stock dialog (ShowInsufficientStockDialog over `owner`); the
// cart dataset is re-read after a correction. Throws kzo::db::DbError.
Result CheckOut(TMainData &data, QWidget *owner, const OrderRequest &request);

} // namespace checkout

// The checkout screen (tab "Overview").
class TfrmCheckOut : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmCheckOut(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmCheckOut() override;

    TMainData &data() const { return m_data; }
    void Initialize() override;
    void ConnectionRestored() override;

    // The request the ship action would send now.
    checkout::OrderRequest request() const;
    // The outcome of the last ship action (tests).
    const checkout::Result &lastResult() const { return m_last; }

    // Character limits of the inputs (the order columns they are stored in).
    static constexpr int ReferenceLength = 250;
    static constexpr int DeliveryLineLength = 30;
    static constexpr int SenderCommentLength = 250;
    static constexpr int PersonalMessageLength = 250;
    static constexpr int CustomerNoteLength = 16383; // a TEXT column, in 4-byte characters

public Q_SLOTS:
    void btnShipClick();
    void btnShipExtraClick() { btnShipClick(); }
    // Fills the contact line from the delivery address.
    void FrameEnter();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Delivery address block
    QLabel *cxDBLabel1; // company
    QLabel *lblContact;
    QLabel *cxDBLabel7; // country code
    // Cart block
    QTableView *CartView;
    QLabel *lblValue;
    // Input block
    QLabel *cxLabel3;
    QLineEdit *RefEdit;
    QLineEdit *DeliveryEdit1;
    QLineEdit *DeliveryEdit2;
    QLineEdit *DeliveryEdit3;
    QPlainTextEdit *SenderComment;
    QPlainTextEdit *PersonalMSG;
    // Buttons
    kzo::ThemedButton *btnShip;
    kzo::ThemedButton *btnShipExtra;

    // Widgets reached by their object names only
    QLabel *lblAddressee; // "Addressee"
    QLabel *cxDBLabel8;   // address_type_name
    QLabel *cxDBLabel3;   // address_1
    QLabel *cxDBLabel4;   // address_2
    QLabel *cxDBLabel5;   // zip
    QLabel *cxDBLabel6;   // city
    QLabel *lblProducts;  // "Products to be shipped :"
    QScrollArea *ScrollBox;
    QLabel *lblCustomerNote;
    QPlainTextEdit *customernote;
    QLabel *lblDelivery;
    QLabel *lblSenderComment;
    QLabel *lblPersonalMSG;

    void showAddress();
    // The constructor's parts
    QVBoxLayout *buildAddressBlock();
    QVBoxLayout *buildCartBlock();
    void buildInputBlock();
    void showCartValue();
    void setShipEnabled(bool enabled);
    // Reads again what the order changed; an open order list stands on the new order.
    void refreshAfterOrder(int orderId);
    void focusChanged(QWidget *old, QWidget *now);

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::DatasetModel *m_cartModel;
    bool m_referenceShown = true;
    bool m_busy = false;
    checkout::Result m_last;
};

#pragma once

#include "db/datasetmodel.h"
#include "ordering/orderrules.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QFormLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class TMainData;
namespace kzo {
class Session;
}
namespace kzo::db {
class Connection;
class DatasetModel;
} // namespace kzo::db

// ---- Grids of the order screens

// A grid model over a dataset whose columns may show a caption of their own
// for a stored value (status letters, looked-up names, Yes/No), an icon and
// an alignment, in the theme's odd and even row colours. Exports read the
// cells through data(Qt::DisplayRole) or cellText().
class OrderGridModel : public kzo::db::DatasetModel
{
    Q_OBJECT
public:
    using Display = std::function<QString(const QVariant &value)>;
    using Decoration = std::function<QIcon(const QVariant &value)>;

    OrderGridModel(kzo::db::Dataset *dataset, const QList<kzo::db::Column> &columns, QObject *parent = nullptr);

    void setDisplay(const QString &field, Display display) { m_display.insert(field.toLower(), std::move(display)); }
    void setDecoration(const QString &field, Decoration d) { m_decoration.insert(field.toLower(), std::move(d)); }
    void setAlignment(const QString &field, Qt::Alignment a) { m_alignment.insert(field.toLower(), a); }

    // The text a cell shows.
    QString cellText(int row, int column) const;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    QHash<QString, Display> m_display;
    QHash<QString, Decoration> m_decoration;
    QHash<QString, Qt::Alignment> m_alignment;
};

// The small picture beside "Pending".
QIcon pendingIcon();
// Header, selection and font of a read-only grid from the theme; whole rows selected.
void styleOrderGrid(QTableView *view);
// Stored texts separate lines with carriage returns; widgets with new lines.
QString shownText(const QString &stored);
QString storedText(const QString &shown);

// ---- Shipping confirmation dialog

struct ShippingConfirmation
{
    bool confirmed = false;
    QString shippingText; // ShipMemo
    QString comment;      // CommentMemo
};

class TdlgShippingconfirmation : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgShippingconfirmation(QWidget *owner = nullptr);

    // The answer of a dialog that closed with `result`.
    ShippingConfirmation answer(int result) const;

    // What "Confirm Shipment" does with the answer before the dialog
    // closes. A DbError it throws (the server refused the text, or the
    // check before it did) is shown, and the dialog stays open with what
    // was typed. Without one the dialog just closes.
    using Confirm = std::function<void(const ShippingConfirmation &answer)>;
    void setConfirm(Confirm confirm) { m_confirm = std::move(confirm); }

public Q_SLOTS:
    void btnConfirmClick();

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgShippingconfirmation> createShippingConfirmation(QWidget *owner);

    kzo::GradientPanel *Panel;
    QPlainTextEdit *ShipMemo;
    QPlainTextEdit *CommentMemo;
    kzo::ThemedButton *btnConfirm;
    kzo::ThemedButton *btnCancel;

    Confirm m_confirm;
};

// Built and themed as AskShippingConfirmation shows it, not run.
std::unique_ptr<TdlgShippingconfirmation> createShippingConfirmation(QWidget *owner);
// Asks for the shipping information and an extra comment; `confirm` runs
// on "Confirm Shipment" while the dialog is open (see setConfirm).
ShippingConfirmation AskShippingConfirmation(QWidget *owner, TdlgShippingconfirmation::Confirm confirm = {});
// A test answers "dlgShippingconfirmation" with a ShippingConfirmation in
// its QVariant instead of the window (`confirm` then runs on a confirmed
// answer, its errors going to the caller).

// ---- Order detail dialog

// The order on which TMainData::tblOrders stands, with the history rows of
// dbOrderStatus; staff add comments and edit the delivery instructions.
class TdlgOrderDetail : public QDialog
{
    Q_OBJECT
public:
    TdlgOrderDetail(TMainData &data, bool staff, QWidget *owner = nullptr);
    ~TdlgOrderDetail() override;

    int orderId() const { return m_orderId; }
    // The dialog stored a change of the order row (delivery instructions).
    bool orderChanged() const { return m_orderChanged; }

public Q_SLOTS:
    void btnCommentClick();
    void URLLabelClick();

    // "OK / Close" is both the default and the cancel button: Escape (or
    // closing the window) closes as it does, storing what it stores.
    void reject() override;

protected:
    void done(int result) override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgOrderDetail> createOrderDetails(QWidget *owner, TMainData &data,
                                                               const kzo::Session &session);

    kzo::GradientPanel *Panel;
    QLabel *lblTitle;
    QLineEdit *edtCustomerRef;
    QPlainTextEdit *memCustomerNote;
    QPlainTextEdit *memDeliveryInstr;
    QPlainTextEdit *memPersonalMsg;
    QPlainTextEdit *memSenderComment;
    QTableView *HistoryView;
    QLabel *lblShipped;
    QLabel *URLLabel;
    QLabel *lblNewComment;
    QPlainTextEdit *cxMemo1;
    kzo::ThemedButton *btnComment;
    kzo::ThemedButton *btnOK;

    TMainData &m_data;
    bool m_staff;
    bool m_deliveryEditable = false;
    // The constructor's parts
    QFormLayout *buildFieldForm();
    QLabel *buildHistory();
    int m_orderId = 0;
    QString m_orderStatus;
    QString m_deliveryShown;
    bool m_orderChanged = false;
    kzo::db::DatasetModel *m_history;
};

// Built and themed as ShowOrderDetails shows it, not run.
std::unique_ptr<TdlgOrderDetail> createOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session);
// Shows the dialog for the row on which data.tblOrders stands (staff: the
// session's account role); whether it changed the order row.
bool ShowOrderDetails(QWidget *owner, TMainData &data, const kzo::Session &session);

#pragma once

// The product screen (tab "Products"): the SKU list with its search, the
// read-only card of the focused SKU with its thumbnail, and the status of
// that SKU per region, where a click publishes, hides or creates it in a
// region. Its buttons open the new product and edit dialogs, switch
// between active and inactive SKUs, deactivate or activate an SKU and hand
// the SKU to the rename dialog and the reservation editor.

#include "backoffice/productmaintenance.h"
#include "shell/kzoframe.h"

#include <QString>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TMainData;
class TPictureView;
namespace kzo {
class PropertyGrid;
class Session;
namespace db {
class DatasetModel;
class Query;
} // namespace db
} // namespace kzo

class TfrmProducts : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmProducts(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmProducts() override;

    void Initialize() override;
    void ConnectionRestored() override;

    // The focused SKU (empty when the list is empty).
    QString focusedSku() const { return m_sku; }
    // The SKU's rows as the card and the status show them.
    const kzo::db::Query &skuRows() const { return *m_skuRows; }
    // True while the list shows inactive SKUs.
    bool inactiveMode() const { return m_inactive; }
    bool seasonEditing() const { return m_seasonEditing; }

public Q_SLOTS:
    void btnNewClick();
    void btnEditClick();
    void btnChangeSKUClick();
    void btnReservationsClick();
    void btnNoLongerUsedClick();
    void btnDeActivateClick();
    void btnUpdateCalcClick();
    void NextClick();
    void PreviousClick();
    void ImageEnDBView1Click();
    void SearchEditPropertiesChange();
    void Timer1Timer();
    // A click in the status grid: `row` of PublishedTable, `column` of the grid.
    void GridViewCellClick(int row, int column);
    // The focused SKU's rows, picture and status with the quantities to receive.
    void UpdateSaldo();
    // The status again from the SKU's rows, with the quantities to receive
    // (after a click in "Published", the reservation editor, a season edit).
    void PublishedRefresh();

public:
    // The status grid's columns.
    enum StatusColumn {
        ColCreated,
        ColCheck,
        ColRegion,
        ColStock,
        ColStart,
        ColOrdered,
        ColSaldo
    };

private:
    QLabel *cxLabel5; // "Search"
    QLineEdit *SearchEdit;
    QTableView *ProductView;
    kzo::ThemedButton *Previous;
    kzo::ThemedButton *Next;
    kzo::PropertyGrid *ContentGrid;
    QLabel *cxLabel2; // "Short Description :"
    QPlainTextEdit *cxDBMemo1;
    QLabel *cxLabel4; // "Thumbnail"
    TPictureView *ImageEnDBView1;
    QLabel *cxLabel1; // "Status per region"
    QTableView *cxGrid1;
    kzo::ThemedButton *btnNew;
    kzo::ThemedButton *btnEdit;
    kzo::ThemedButton *btnChangeSKU;
    kzo::ThemedButton *btnReservations;
    kzo::ThemedButton *btnNoLongerUsed;
    kzo::ThemedButton *btnDeActivate;
    kzo::ThemedButton *btnUpdateCalc;
    QTimer *Timer1;

    void buildList();
    void buildCard();
    void buildStatus();
    void buildButtons();
    void arrange();
    void ProductViewFocusedRecordChanged();
    void showCard();
    // The value of a typed "Start" or "Ordered"; false after telling why it cannot be stored.
    bool seasonValue(int column, const QString &typed, QVariant *value);
    void seasonEdited(int row, int column, const QVariant &before);
    // Moves the list to a SKU (read again first, with `listFilter` as its
    // added condition where given); whether found.
    bool moveListTo(const QString &sku);
    bool moveListTo(const QString &sku, const QString &listFilter);
    // The list's statement with `listFilter`, and those of the rows and the
    // picture of `sku`: what the screen reads after a write of that SKU.
    QStringList readsOf(const QString &sku, const QString &listFilter);
    void applySearchNow();

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::Query *m_skuRows;
    kzo::db::DatasetModel *m_listModel;
    kzo::db::DatasetModel *m_statusModel;
    QSortFilterProxyModel *m_statusSort;
    products::Account m_account;
    products::Buttons m_buttons;
    QList<products::Region> m_regions;
    QString m_regionFilter;
    QString m_sku;
    bool m_inactive = false;
    bool m_seasonEditing = false;
    bool m_quiet = false; // the list moves without reloading the SKU each time
};

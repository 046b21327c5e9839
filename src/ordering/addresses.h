#pragma once

// The delivery-address screen (tab "Addresses"): the address book of the
// selected region (a Limited Shopper's own addresses of every region), its
// search, new/edit/delete, the choice of the address an order goes to and
// the move of the cart's stock to an external warehouse.

#include "shell/kzoframe.h"
#include "shell/session.h"

#include <QString>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableView;
class QTimer;
class TMainData;
namespace kzo {
class ThemedButton;
}
namespace kzo::db {
class Connection;
class Dataset;
class DatasetModel;
} // namespace kzo::db

namespace addresses {

// The search condition for a typed text: empty for an empty text, else the
// text as a LIKE pattern ("%" and "_" stay wildcards) against the reference,
// company, both address lines, zip, city, first name, VAT code and last name.
// Our rule: the text is quoted, so a quote in it is just a character.
QString searchCondition(const kzo::db::Connection &conn, const QString &typed);

// Roles that may move the cart's stock to an external warehouse.
bool movesStock(const QString &role);
// Editions in which they may do so.
bool moveStockEdition(const QString &edition);

// The country name of a three-letter code in the list dbShipCountry; empty when unknown.
QString countryName(const kzo::db::Dataset &countries, const QString &code);

QString deleteQuestion(const QString &company);
// Our rule: an account's sender address and an external warehouse's
// address are not deleted from this screen.
QString senderAddressNotDeletedText();
QString warehouseAddressNotDeletedText();

} // namespace addresses

class TfrmAddresses : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmAddresses(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);
    ~TfrmAddresses() override;

    TMainData &data() const { return m_data; }
    void Initialize() override;
    void ConnectionRestored() override;

    kzo::db::DatasetModel *model() const { return m_model; }

public Q_SLOTS:
    void btnNewAddressClick();
    void btnEditAddressClick();
    void cxButton3Click();
    void cxButton1Click();
    void cxButton2Click();
    void GridDBTableView1CellClick();
    void btnCheckOutClick();
    void btnCheckoutExtraClick();
    void btnMoveStockClick();
    void SearchEditChange();
    void TimerSlowSearchTimer();
    void PanelEnter();
    void cxDBMemo1Click();
    void cxDBLookupComboBox1PropertiesChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    kzo::ThemedButton *btnCheckoutExtra; // the second "Next", at the top
    QLineEdit *SearchEdit;
    QTimer *TimerSlowSearch;
    QTableView *GridDBTableView1;
    // Details of the current address
    QLabel *lblCompany;
    QLabel *lblKontakt;
    QLabel *lblPhone;
    QLabel *lblFax;
    QLabel *lblZip;
    QLabel *cxLabel7; // country name
    QLabel *lblRef;
    QPlainTextEdit *cxDBMemo1; // sendercomment
    // Buttons
    kzo::ThemedButton *btnNewAddress;
    kzo::ThemedButton *cxButton1; // "Prior"
    kzo::ThemedButton *cxButton2; // "Next" in the list
    kzo::ThemedButton *btnEditAddress;
    kzo::ThemedButton *cxButton3; // "Delete Address"
    kzo::ThemedButton *btnMoveStock;
    kzo::ThemedButton *btnCheckOut; // the large "Next"

    // Widgets reached by their object names only
    QLabel *lblSelected; // "Currently selected Address :"
    QLabel *lblSearch;
    QLabel *lblAddress1;
    QLabel *lblAddress2;
    QLabel *lblCity;
    QLabel *lblEmail;

    void showDetails();
    // The constructor's parts
    void buildSearch();
    QGridLayout *buildDetails();
    void enableNext();
    // The user_info_id of the list's current address; empty when none.
    QString currentAddressId() const;
    int region() const;
    QString role() const;
    int cartLines() const;
    void focusChanged(QWidget *old, QWidget *now);

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::DatasetModel *m_model;
    QString m_countryCode;
};

#pragma once

// The two dialogs of the address screen, both working on the current row of
// the shared address list TMainData::dbAddress:
// - EditAddress: a new delivery address, or the selected one edited;
// - ChooseExternalWarehouse: points the list at an external warehouse's
//   delivery address, to which the checkout then moves the cart's stock.

#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QVBoxLayout;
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
class Query;
} // namespace kzo::db

namespace addresses {

// Widths of the address columns (jos_vm_user_info): the editors take them,
// so no typed text is longer than its column.
constexpr int ReferenceLength = 32;
constexpr int CompanyLength = 64;
constexpr int NameLength = 32; // title, first, middle and last name
constexpr int AddressLineLength = 64;
constexpr int ZipLength = 32;
constexpr int CityLength = 32;
constexpr int PhoneLength = 32; // phone and fax
constexpr int EmailLength = 255;
constexpr int VatLength = 255;
constexpr int SenderCommentLength = 200;
constexpr int ContactLength = 60; // kontakt

// What the address dialog edits.
struct AddressValues
{
    QString reference; // address_type_name
    QString company;
    QString title;
    QString lastName;
    QString firstName;
    QString middleName;
    QString address1;
    QString address2;
    QString zip;
    QString city;
    QString country; // three-letter code
    QString phone;
    QString fax;
    QString email;
    QString vat; // extra_field_1
    QString senderComment;
    bool permanent = true; // extra_field_5 "N"; false: one-time "Y"
};

// The contact name (kontakt): the first name trimmed and a blank when it is
// not empty, the middle name as entered and a blank when it is not empty,
// then the last name trimmed. Our rule: cut to the column's 60 characters.
QString contactName(const QString &first, const QString &middle, const QString &last);

// The first rule the values break, as its message; empty when they pass.
QString validateAddress(const AddressValues &values);
QString companyOrContactText();
QString addressFieldsText();

// The values of the current row of `address`.
AddressValues currentValues(const kzo::db::Query &address);

// Writes the values into TMainData::dbAddress: a new delivery address (a
// fresh server UUID as its id, region, 'ST', the user, now, display 0), or
// the current row. The row is written only here, when the user saves.
// Throws kzo::db::DbError (the dataset is back in browse mode then).
void saveAddress(TMainData &data, const AddressValues &values, bool isNew, int userId, int region);

// Address rows are shared (a region's delivery addresses, the warehouse's
// own): an edit of `addresses` writes only where each changed field still
// holds what was read, and a delete only while the row does, else the user
// is told what someone else stored meanwhile (kzo::db::WriteConflict).
void guardAddressWrites(kzo::db::Query &addresses);

// "Allow Editing" of the external-warehouse dialog: every role but these.
bool mayEditWarehouseAddress(const QString &role);
QString warehouseAddressMissingText();

} // namespace addresses

// ---- The address dialog

class TdlgNewAddress : public QDialog
{
    Q_OBJECT
public:
    TdlgNewAddress(TMainData &data, const kzo::Session &session, int region, bool isNew, QWidget *owner = nullptr);

    bool isNew() const { return m_isNew; }
    // The values the editors hold now.
    addresses::AddressValues values() const;
    void setValues(const addresses::AddressValues &v);

public Q_SLOTS:
    // Save: validates, writes the address and closes with result 1; a
    // failed rule or write shows its message and the dialog stays open.
    void cxButton1Click();
    void reject() override; // Escape, "Cancel / Undo": result 2

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgNewAddress> createNewAddressDialog(QWidget *owner, TMainData &data,
                                                                  const kzo::Session &session, int region, bool isNew);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1; // title
    QWidget *Grid;
    QLineEdit *GridRef;
    QLineEdit *GridCompany;
    QLineEdit *GridTitle;
    QLineEdit *GridLastName;
    QLineEdit *GridFirstName;
    QLineEdit *GridMiddleName;
    QLineEdit *GridAddress1;
    QLineEdit *GridAddress2;
    QLineEdit *GridZip;
    QLineEdit *GridCity;
    QComboBox *GridCountry;
    QLineEdit *GridPhone;
    QLineEdit *GridFax;
    QLineEdit *GridEmail;
    QLineEdit *GridVat;
    QPlainTextEdit *GridSenderComment;
    QLabel *lblMandatory;
    QLabel *lblOneMandatory;
    QCheckBox *cxCheckBox1;
    kzo::ThemedButton *cxButton1; // "Save"
    kzo::ThemedButton *cxButton2; // "Cancel / Undo"

    TMainData &m_data;
    const kzo::Session &m_session; // the account the address is saved for
    int m_region;
    bool m_isNew;
    // The constructor's parts
    void fillCountries();
    QVBoxLayout *buildLegend();
};

// The dialog as EditAddress shows it (themed, preset, centred), built but not run.
std::unique_ptr<TdlgNewAddress> createNewAddressDialog(QWidget *owner, TMainData &data, const kzo::Session &session,
                                                       int region, bool isNew);

// Runs the address dialog for a new address (isNew) or the current row of
// dbAddress; re-reads that row afterwards. Returns 1 when saved, 2 when not.
int EditAddress(QWidget *owner, TMainData &data, const kzo::Session &session, int region, bool isNew);

// ---- The external-warehouse dialog

class TdlgExternalWareHouse : public QDialog
{
    Q_OBJECT
public:
    TdlgExternalWareHouse(TMainData &data, int region, QWidget *owner = nullptr);
    ~TdlgExternalWareHouse() override;

    // Reads the warehouse regions afresh and focuses the first.
    void Prepare();

    kzo::db::Query *dbExternalCountry;
    QList<QLineEdit *> addressEditors() const { return m_editors; }
    QLineEdit *addressEditor(const QString &field) const;

public Q_SLOTS:
    void btnShipClick();
    void btnCancelClick();
    void cxButton1Click();
    // Points dbAddress at the warehouse of that row of the list.
    void ExternalViewFocusedRecordChanged(int row);
    void reject() override; // Escape: as Cancel

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgExternalWareHouse> createExternalWarehouseDialog(QWidget *owner, TMainData &data,
                                                                                const kzo::Session &session,
                                                                                int region);

    kzo::GradientPanel *Panel;
    QLabel *lblAddress;   // "Warehouse Address"
    QWidget *AddressGrid; // the warehouse's address, one editor per column
    QLabel *lblExternal;  // "External Warehouses"
    QTableView *ExternalView;
    kzo::ThemedButton *btnShip;
    kzo::ThemedButton *btnCancel;
    kzo::ThemedButton *cxButton1; // "Allow Editing"

    void showAddress();
    void writeField(QLineEdit *editor);

    TMainData &m_data;
    int m_region;
    int m_warehouse = 0; // the focused warehouse region, 0 for none
    QString m_chosen;    // the address the list stood on when the dialog opened (user_info_id)
    kzo::db::DatasetModel *m_model;
    QList<QLineEdit *> m_editors;
};

// "Allow Editing" shows for the roles that may edit a warehouse address (the session's account).
std::unique_ptr<TdlgExternalWareHouse> createExternalWarehouseDialog(QWidget *owner, TMainData &data,
                                                                     const kzo::Session &session, int region);

// Runs the external-warehouse dialog; true when the user chose to ship to
// the focused warehouse (dbAddress then stands on its address).
bool ChooseExternalWarehouse(QWidget *owner, TMainData &data, const kzo::Session &session, int region);

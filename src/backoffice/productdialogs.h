#pragma once

// The product edit dialog and the new product dialog of the product screen.
//
//   if (const auto created = NewProduct(this, data, session, regions))   // the SKU and its rows
//       EditProduct(this, data, created->sku, &*created);               // new: abandoned unless saved
//   EditProduct(this, data, sku);                                       // an existing SKU
//
// Both run through kzo::answers::runDialog (tests answer them by objectName);
// a test chooses the picture file by answering kzo::answers::OpenFile.

#include "backoffice/productmaintenance.h"
#include "db/dberror.h"

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class TMainData;
class TPictureView;
namespace backoffice {
class AfterLoss;
}
namespace kzo {
class GradientPanel;
class PropertyGrid;
class Session;
class ThemedButton;
} // namespace kzo

// Shows the lines of a card's free fields (Vrijveld1-8) and admin fields
// (AdminVeld1-5) whose caption in the data module's parameter row is not
// blank, captioned as stored, and hides the others. The lines are named
// `freePrefix` + n and `adminPrefix` + n.
void captionFreeFields(const TMainData &data, kzo::PropertyGrid *grid, const QString &freePrefix,
                       const QString &adminPrefix);

// ---- Product edit dialog

class TdlgProductEdit : public QDialog
{
    Q_OBJECT
public:
    // `created` (kept by the caller) is the new SKU's creation: the dialog
    // then takes the SKU away again unless it is saved.
    TdlgProductEdit(TMainData &data, const QString &sku, products::NewProduct *created, QWidget *owner = nullptr);

    // Fills the card from the SKU's rows (the first one of `preferActive`'s
    // state) and the captions of the free fields from the parameter row.
    void load(bool preferActive = true);
    // The dialog's values by column of jos_vm_product (PriceColumn: the price).
    QVariantHash values() const;
    // Those the user changed since the dialog was filled.
    QVariantHash changes() const;
    QString price() const;
    // The caption of each field as the dialog shows it, by column.
    QHash<QString, QString> captions() const;

    void btnSaveClick();
    void cxButton2Click();
    void cxButton3Click();

    // Closing without "Save": a new SKU is taken away first; when that fails
    // the message is shown and the dialog stays open.
    void reject() override;

private:
    // The builder beside the class themes and fills the widgets.
    friend bool EditProduct(QWidget *owner, TMainData &data, const QString &sku, products::NewProduct *created,
                            bool activeMode, const QStringList &thenRead);
    friend std::unique_ptr<TdlgProductEdit> createProductEdit(QWidget *owner, TMainData &data, const QString &sku,
                                                              products::NewProduct *created, bool activeMode);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1; // heading
    kzo::PropertyGrid *Grid;
    QLabel *cxLabel2; // "Short Description"
    QPlainTextEdit *cxMemo1;
    TPictureView *ImageEnDBView1;
    kzo::ThemedButton *btnSave;   // "Save"
    kzo::ThemedButton *cxButton2; // "Cancel"
    kzo::ThemedButton *cxButton3; // "Load picture"

    // Why the typed values cannot be stored as they stand, or an empty text.
    QString refusal() const;
    // After a save that a lost connection cut short, connected again, or
    // that the server refused: what the rows hold of the typed fields is
    // read back and told; the dialog stays with the typing unless all of it
    // was saved.
    void tellWhatIsLeft(const products::CardRows &read, const QVariantHash &changed, const QString &price,
                        const QHash<QString, QString> &captions, const std::optional<kzo::db::DbError> &refusal = {});
    TMainData &m_data;
    QString m_sku;
    products::NewProduct *m_created;
    QStringList m_thenRead;    // what the owner reads again after a save
    products::CardRows m_read; // the SKU's rows as read: what a save compares with
    QVariantHash m_shown;      // the values as the dialog was filled
    backoffice::AfterLoss *m_afterLoss;
};

// The card comes from a row of the SKU that is active (or, with
// `activeMode` false, inactive) where there is one.
std::unique_ptr<TdlgProductEdit> createProductEdit(QWidget *owner, TMainData &data, const QString &sku,
                                                   products::NewProduct *created = nullptr, bool activeMode = true);
// Shows the dialog modally; whether the card was saved. `thenRead`: what
// the owner reads again after a save, sent with its commit.
bool EditProduct(QWidget *owner, TMainData &data, const QString &sku, products::NewProduct *created = nullptr,
                 bool activeMode = true, const QStringList &thenRead = {});

// ---- New product dialog

class TdlgNewProduct : public QDialog
{
    Q_OBJECT
public:
    TdlgNewProduct(TMainData &data, const QList<products::Region> &regions, QWidget *owner = nullptr);

    // The creation once "Create" succeeded.
    const std::optional<products::NewProduct> &created() const { return m_created; }

    void cxButton1Click();
    void cxButton2Click();

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgNewProduct> createNewProduct(QWidget *owner, TMainData &data,
                                                            const QList<products::Region> &regions);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1; // "Create new Product"
    QLabel *cxLabel2; // "Product SKU"
    QLineEdit *SKUEdit;
    QLabel *lblReason;            // why "Create" was refused
    QLabel *cxLabel3;             // "Initially create in regions :"
    QListWidget *Regions;         // one tickable item per region, the first ticked
    QCheckBox *cxCheckBox1;       // "Create AND Publish also"
    kzo::ThemedButton *cxButton1; // "Create"
    kzo::ThemedButton *cxButton2; // "Cancel"

    void refuse(const QString &reason);

    friend std::optional<products::NewProduct> NewProduct(QWidget *owner, TMainData &data, const kzo::Session &session,
                                                          const QList<products::Region> &regions,
                                                          const std::function<QStringList(const QString &)> &thenRead);

    TMainData &m_data;
    QList<products::Region> m_regions;
    std::optional<products::NewProduct> m_created;
    std::function<QStringList(const QString &)> m_thenRead; // what the owner reads once the SKU is created
};

// The regions the dialog offers: in the edition "qorshop" with one customer
// selected only that one, otherwise all of `regions`.
QList<products::Region> newProductRegions(const QList<products::Region> &regions, const QString &edition,
                                          int selectedRegion);
std::unique_ptr<TdlgNewProduct> createNewProduct(QWidget *owner, TMainData &data,
                                                 const QList<products::Region> &regions);
// Shows the dialog modally; the creation, or nothing when cancelled.
// `thenRead`: what the owner reads once the (trimmed) SKU is created, sent
// with the creation's commit.
std::optional<products::NewProduct> NewProduct(QWidget *owner, TMainData &data, const kzo::Session &session,
                                               const QList<products::Region> &regions,
                                               const std::function<QStringList(const QString &)> &thenRead = {});

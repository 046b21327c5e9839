#pragma once

// The SKU rename dialog: gives an SKU a new text in every region or in one
// chosen region (customer).

#include "backoffice/renamesku.h"
#include "db/dberror.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class TMainData;
namespace backoffice {
class AfterLoss;
}
namespace kzo {
class GradientPanel;
class Session;
class ThemedButton;
} // namespace kzo

class TdlgChangeSKU : public QDialog
{
    Q_OBJECT
public:
    TdlgChangeSKU(TMainData &data, const QString &sku, bool qorshop, QWidget *owner);

    QString newSku() const { return m_newSku; }

public Q_SLOTS:
    void btnRenameClick();
    void RegionEditPropertiesEditValueChanged();

private:
    // The show routine beside the class themes the widgets.
    friend QString RenameSKU(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                             const std::function<QStringList(const renamesku::Request &)> &thenRead);

    kzo::GradientPanel *Panel;
    QLineEdit *OldSKUEdit;
    QLabel *cxDBLabel1; // the short description
    QLineEdit *SKUEdit;
    QComboBox *RegionEdit;
    QCheckBox *AllRegions;
    kzo::ThemedButton *btnRename;
    kzo::ThemedButton *btnCancel;

    void readRegions();
    // After a rename that a lost connection cut short, connected again, or
    // that the server refused: which tables carry which SKU is read back and
    // told, and the dialog shows the SKU its product rows now carry.
    void tellWhatIsLeft(const renamesku::Request &request, const std::optional<kzo::db::DbError> &refusal = {});

    TMainData &m_data;
    QString m_newSku;
    std::function<QStringList(const renamesku::Request &)> m_thenRead; // what the owner reads once renamed
    backoffice::AfterLoss *m_afterLoss;
};

// Shows the dialog for `sku`; the new SKU when it was renamed, else empty.
// `thenRead`: what the owner reads once the SKU is renamed (given what is
// renamed where), sent with the rename's commit.
QString RenameSKU(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                  const std::function<QStringList(const renamesku::Request &)> &thenRead = {});

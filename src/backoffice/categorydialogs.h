#pragma once

// The two dialogs of the category screen: renaming a category (in the
// screen's region or in every region with the same name) and adding or
// deleting one (its product links moved to a replacement first).

#include "db/dberror.h"

#include <QDialog>
#include <QString>

#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
namespace backoffice {
class AfterLoss;
}
namespace kzo {
class GradientPanel;
class Session;
class ThemedButton;
} // namespace kzo
namespace kzo::db {
class Connection;
class Query;
} // namespace kzo::db

class TdlgEditCategory : public QDialog
{
    Q_OBJECT
public:
    TdlgEditCategory(kzo::db::Connection &c, int region, int categoryId, const QString &name, bool qorshop,
                     QWidget *owner);

public Q_SLOTS:
    void btnSaveClick();

private:
    // The show routine beside the class themes the widgets.
    friend void EditCategory(QWidget *owner, kzo::db::Connection &c, kzo::Session &session, int region, int categoryId,
                             const QString &name);

    kzo::GradientPanel *Panel;
    QLabel *oldname;
    QLineEdit *CategoryEdit;
    QLabel *lblUnique;
    QLabel *lblEmpty;
    QCheckBox *chkAllRegions;
    QLabel *Regio;
    kzo::ThemedButton *btnSave;
    kzo::ThemedButton *btnCancel;

    kzo::db::Connection &m_c;
    int m_categoryId;
};

class TdlgAddRemoveCategory : public QDialog
{
    Q_OBJECT
public:
    TdlgAddRemoveCategory(kzo::db::Connection &c, int region, int categoryId, const QString &name, bool qorshop,
                          QWidget *owner);

    int Region;
    int Category_ID;

public Q_SLOTS:
    void btnAddClick();
    void btnDeleteClick();
    void btnCancelClick();

private:
    // The show routine beside the class themes the widgets.
    friend void AddRemoveCategory(QWidget *owner, kzo::db::Connection &c, kzo::Session &session, int region,
                                  int categoryId, const QString &name, const QStringList &thenRead);

    kzo::GradientPanel *Panel;
    QLineEdit *CategoryEdit;
    kzo::ThemedButton *btnAdd;
    QCheckBox *chkAllRegions;
    QCheckBox *cxCheckBox2;
    QLabel *lblCurrent;
    QComboBox *NewCategory;
    kzo::ThemedButton *btnDelete;
    kzo::ThemedButton *btnCancel;

    void fillReplacements();
    // After a deletion that a lost connection cut short, connected again, or
    // that the server refused: what the two categories hold is read back and
    // told, and the lists read again.
    void tellWhatIsLeft(int id, const QString &name, int replacementId, const QString &replacementName,
                        const std::optional<kzo::db::DbError> &refusal = {});

    kzo::db::Connection &m_c;
    kzo::db::Query *m_list;
    QStringList m_thenRead; // what the owner reads once a category is deleted
    backoffice::AfterLoss *m_afterLoss;
};

// Shows the rename dialog for the category `categoryId` of `region`, read as `name`.
void EditCategory(QWidget *owner, kzo::db::Connection &c, kzo::Session &session, int region, int categoryId,
                  const QString &name);
// Shows the add/delete dialog; `categoryId` / `name` are the current category (0 / empty: none).
// `thenRead`: what the owner reads once the dialog is left, sent with a
// deletion's commit.
void AddRemoveCategory(QWidget *owner, kzo::db::Connection &c, kzo::Session &session, int region, int categoryId,
                       const QString &name, const QStringList &thenRead = {});

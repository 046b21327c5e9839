#pragma once

// Quick lists: the save/move dialog, the description dialog and the
// quick-list screen. Their rules, without widgets, are in
// ordering/quicklistrules.h.

#include "ordering/quicklistrules.h"
#include "shell/kzoframe.h"

#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class TMainData;
namespace kzo {
class Session;
}
namespace kzo::db {
class Dataset;
class DatasetModel;
} // namespace kzo::db

// ---- Save / move dialog

class TdlgMoveToQuickList : public QDialog
{
    Q_OBJECT
public:
    TdlgMoveToQuickList(TMainData &data, int user, QWidget *owner = nullptr);

    // Whether the typed description may be used; shows the reason when not.
    bool checkValidity();

    void cxButton1Click();
    void cxButton2Click();
    void cxButton4Click();

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgMoveToQuickList> createMoveToQuickListDialog(QWidget *owner, TMainData &data, int user);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;    // "Save / Move Cart to Quicklist"
    QTableView *cxGrid1; // "Existing Quicklists"
    QLabel *cxLabel2;    // "Name quicklist :"
    QLineEdit *DescriptionEdit;
    kzo::ThemedButton *cxButton4; // save with quantities (6)
    kzo::ThemedButton *cxButton2; // save without quantities (4)
    kzo::ThemedButton *cxButton1; // move (1)
    QCheckBox *cxCheckBox1;       // "Keep permanent ..."
    kzo::ThemedButton *cxButton3; // "Back" (2)

    // Saves the cart as the button says; closes only when the save took.
    void save(QuickListSave mode);

    TMainData &m_data;
    int m_user; // the account whose cart is saved
};

// The dialog themed as ShowMoveToQuickListDialog shows it, not run.
std::unique_ptr<TdlgMoveToQuickList> createMoveToQuickListDialog(QWidget *owner, TMainData &data, int user);
// "Save to Quicklist": with an empty cart shows QuickListText::NothingInCart;
// otherwise runs the dialog and writes its choice (saveCartToQuickList). A
// database error is shown in the message box. Returns the dialog's result
// (2 when nothing was written).
int ShowMoveToQuickListDialog(QWidget *owner, TMainData &data, int user);

// ---- Description dialog

class TdlgEditQuickListDescription : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgEditQuickListDescription(QWidget *owner = nullptr);
    // The description as typed.
    QString description() const;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgEditQuickListDescription> createEditQuickListDescription(QWidget *owner,
                                                                                        const QString &text);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1; // "Edit Quicklist Description"
    QLabel *cxLabel2; // "Description :"
    QLineEdit *DescriptionEdit;
    kzo::ThemedButton *cxButton1; // "Save" (1)
    kzo::ThemedButton *cxButton2; // "Cancel" (2)
};

std::unique_ptr<TdlgEditQuickListDescription> createEditQuickListDescription(QWidget *owner, const QString &text);
// The field's text when "Save" closed the dialog, else `text` unchanged.
QString EditQuickListDescription(QWidget *owner, const QString &text);

// ---- Quick-list screen (tab "QuickLists")

// The items grid: SKU and quantity on a row, the description as a preview
// line under it.
class TQuickListItemView : public QTableView
{
    Q_OBJECT
public:
    explicit TQuickListItemView(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

class TfrmQuickLists : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmQuickLists(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;

public Q_SLOTS:
    void btnDeleteLinesClick();
    void btnDeleteQuicklistClick();
    void cxButton1Click();

private:
    QLabel *cxLabel1; // "QuickLists"
    QLabel *cxLabel2; // "Content"
    QTableView *QuicklistView;
    TQuickListItemView *QuickListItemView;
    kzo::ThemedButton *btnDeleteQuicklist;
    kzo::ThemedButton *cxButton1; // "Edit Name"
    kzo::ThemedButton *btnDeleteLines;

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::DatasetModel *m_listModel;
    kzo::db::DatasetModel *m_itemModel;
};

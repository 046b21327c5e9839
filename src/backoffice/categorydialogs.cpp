/*
 * The two category dialogs: one renames a category, the other adds a category or deletes the
 * current one in favour of a replacement. Each builds its widgets on a panel, arranges them
 * through layOutDialog and hands the work to the categories functions, turning each outcome into a
 * message, a red label or a done code (1 for done, 2 for cancelled). EditCategory and
 * AddRemoveCategory build, theme and run them. A deletion cut short by a lost connection is parked
 * in an AfterLoss that calls tellWhatIsLeft once connected again; other database errors go through
 * guardDb.
 */
#include "backoffice/categorydialogs.h"

#include "backoffice/afterloss.h"
#include "backoffice/categories.h"
#include "backoffice/dialogrun.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using kzo::addPanel;
using kzo::namedButton;
using kzo::namedLabel;
using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::Query;

namespace {

// The dialogs' arrangement on their panel: the heading, the fields' grid
// (its second column taking the width) and the buttons at the bottom right.
void layOutDialog(QWidget *panel, const QString &heading, QGridLayout *grid, std::initializer_list<QWidget *> buttons)
{
    // Column 1 holds the edits, the red labels and the combo in both dialogs, so it takes the
    // spare width while column 0 keeps its labels' width.
    grid->setColumnStretch(1, 1);
    auto *lay = new QVBoxLayout(panel);
    lay->setContentsMargins(24, 16, 24, 16);
    QLabel *title = namedLabel(QStringLiteral("cxLabel1"), heading, panel);
    title->setFont(kzo::pixelFont(title->font(), 18, true));
    lay->addWidget(title);
    lay->addLayout(grid);
    // The stretch pushes the button row to the bottom of the panel however tall the grid is.
    lay->addStretch(1);
    auto *row = new QHBoxLayout;
    // The leading stretch keeps the buttons at the right edge.
    row->addStretch(1);
    for (QWidget *b : buttons)
        row->addWidget(b);
    lay->addLayout(row);
}

} // namespace

// ---------------------------------------------------------------------------
// Rename

TdlgEditCategory::TdlgEditCategory(Connection &c, int region, int categoryId, const QString &name, bool qorshop,
                                   QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_c(c), m_categoryId(categoryId)
{
    setObjectName(QStringLiteral("dlgEditCategory"));
    resize(547, 269);
    Panel = addPanel(this);
    oldname = namedLabel(QStringLiteral("oldname"), name, Panel);
    CategoryEdit = new QLineEdit(name, Panel);
    CategoryEdit->setObjectName(QStringLiteral("CategoryEdit"));
    lblUnique = namedLabel(QStringLiteral("lblUnique"),
                           QStringLiteral("That category already exists, categories must be unique"), Panel);
    lblEmpty = namedLabel(QStringLiteral("lblEmpty"), QStringLiteral("Empty category name not allowed."), Panel);
    for (QLabel *l : {lblUnique, lblEmpty}) {
        l->setStyleSheet(QStringLiteral("color: red"));
        l->hide();
    }
    chkAllRegions = new QCheckBox(QStringLiteral("Change identical  categorynames  for all regions"), Panel);
    chkAllRegions->setObjectName(QStringLiteral("chkAllRegions"));
    // In the qorshop edition the all-regions box is unchecked and hidden, so renameCategory always
    // gets false there; elsewhere it starts checked.
    chkAllRegions->setChecked(!qorshop);
    chkAllRegions->setVisible(!qorshop);
    Regio = namedLabel(QStringLiteral("Regio"), kzo::db::fmtInt(region, 3), Panel);
    Regio->hide();
    btnSave = namedButton(QStringLiteral("btnSave"), QStringLiteral("Save"), Panel);
    btnCancel = namedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), Panel);

    auto *newLabel = namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("New Name :"), Panel, CategoryEdit);
    auto *grid = new QGridLayout;
    grid->addWidget(namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Old Name :"), Panel), 0, 0);
    grid->addWidget(oldname, 0, 1);
    grid->addWidget(newLabel, 1, 0);
    grid->addWidget(CategoryEdit, 1, 1);
    grid->addWidget(lblUnique, 2, 1);
    grid->addWidget(lblEmpty, 3, 1);
    grid->addWidget(chkAllRegions, 4, 1);
    layOutDialog(Panel, QStringLiteral("Edit Category Name"), grid, {btnSave, btnCancel});

    connect(btnSave, &QPushButton::clicked, this, &TdlgEditCategory::btnSaveClick);
    // Cancel ends with 2; btnSaveClick ends with 1 only when the rename is stored.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
}

void TdlgEditCategory::btnSaveClick()
{
    // The trimmed name is written back, so the checks and the field both use it: "  Tea " is
    // checked and saved as "Tea".
    CategoryEdit->setText(CategoryEdit->text().trimmed());
    // Both warnings are hidden first, so only the label for this attempt's outcome can show.
    lblUnique->hide();
    lblEmpty->hide();
    QString nameNow;
    guardDb(this, [&] {
        // The rename is judged against oldname's text, the name the dialog believes is stored;
        // when another name is found there, renameCategory fills nameNow with it.
        switch (categories::renameCategory(m_c, m_categoryId, oldname->text(), CategoryEdit->text(),
                                           chkAllRegions->isChecked(), &nameNow)) {
        // Nothing to store: the dialog closes as if cancelled.
        case categories::RenameOutcome::Unchanged: done(2); return;
        case categories::RenameOutcome::Empty:
            lblEmpty->show();
            CategoryEdit->setFocus();
            return;
        case categories::RenameOutcome::NotUnique:
            lblUnique->show();
            CategoryEdit->setFocus();
            return;
        case categories::RenameOutcome::RenamedMeanwhile:
            // The dialog now stands on the name stored; the typing stays.
            oldname->setText(nameNow);
            ShowMessageDialog(this, categories::Text::renamedMeanwhile(nameNow));
            CategoryEdit->setFocus();
            return;
        // The category no longer exists; the dialog stays open after the message so the user can
        // cancel.
        case categories::RenameOutcome::Gone: ShowMessageDialog(this, categories::Text::DeletedMeanwhile); return;
        case categories::RenameOutcome::Renamed: done(1); return;
        }
    });
}

void EditCategory(QWidget *owner, Connection &c, kzo::Session &session, int region, int categoryId, const QString &name)
{
    // The edition decides whether the all-regions box is offered.
    TdlgEditCategory dlg(c, region, categoryId, name, session.edition() == QLatin1String("qorshop"), owner);
    backoffice::themeDialog(&dlg, dlg.Panel, {dlg.btnSave, dlg.btnCancel}, true);
    kzo::answers::runDialog(&dlg);
}

// ---------------------------------------------------------------------------
// Add / delete

TdlgAddRemoveCategory::TdlgAddRemoveCategory(Connection &c, int region, int categoryId, const QString &name,
                                             bool qorshop, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), Region(region),
      Category_ID(categoryId), m_c(c), m_afterLoss(new backoffice::AfterLoss(c, this))
{
    setObjectName(QStringLiteral("dlgAddRemoveCategory"));
    resize(651, 284);
    Panel = addPanel(this);
    CategoryEdit = new QLineEdit(Panel);
    CategoryEdit->setObjectName(QStringLiteral("CategoryEdit"));
    CategoryEdit->setAccessibleName(QStringLiteral("New category name"));
    btnAdd = namedButton(QStringLiteral("btnAdd"), QStringLiteral("Add Category"), Panel);
    chkAllRegions = new QCheckBox(QStringLiteral("Create in all Regions"), Panel);
    chkAllRegions->setObjectName(QStringLiteral("chkAllRegions"));
    // The all-regions box is shown but disabled, and addCategory gets only the name and Region.
    chkAllRegions->setEnabled(false);
    chkAllRegions->setVisible(!qorshop);
    cxCheckBox2 = new QCheckBox(QStringLiteral("Create as Subcategory of the current Category"), Panel);
    cxCheckBox2->setObjectName(QStringLiteral("cxCheckBox2"));
    cxCheckBox2->setEnabled(false);
    lblCurrent = namedLabel(QStringLiteral("lblCurrent"), name, Panel);
    NewCategory = new QComboBox(Panel);
    NewCategory->setObjectName(QStringLiteral("NewCategory"));
    NewCategory->setMinimumWidth(220);
    btnDelete = namedButton(QStringLiteral("btnDelete"), QStringLiteral("Delete current Category"), Panel);
    // A category id of 0 or less means there is no current category, so there is nothing to
    // delete.
    btnDelete->setEnabled(categoryId > 0);
    btnCancel = namedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), Panel);
    for (kzo::ThemedButton *b : {btnAdd, btnDelete, btnCancel})
        b->setMinimumSize(150, 25);

    auto *replaceLabel = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Replace with category when deleted :"),
                                    Panel, NewCategory);
    auto *grid = new QGridLayout;
    grid->addWidget(CategoryEdit, 0, 0, 1, 2);
    grid->addWidget(btnAdd, 0, 2);
    grid->addWidget(chkAllRegions, 1, 0, 1, 2);
    grid->addWidget(cxCheckBox2, 2, 0, 1, 2);
    grid->addWidget(namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("Current Category :"), Panel), 3, 0);
    grid->addWidget(lblCurrent, 3, 1);
    grid->addWidget(replaceLabel, 4, 0);
    grid->addWidget(NewCategory, 4, 1);
    grid->addWidget(btnDelete, 4, 2);
    layOutDialog(Panel, QStringLiteral("Add / Remove Category"), grid, {btnCancel});

    // m_list is the region's category list. It fills the replacement combo, and its opening
    // statement is read again with the deletion's commit.
    m_list = new Query(&c, this);
    m_list->setSQL(categories::categoryListSql());
    m_list->setParam(QStringLiteral("region"), region);

    connect(btnAdd, &QPushButton::clicked, this, &TdlgAddRemoveCategory::btnAddClick);
    connect(btnDelete, &QPushButton::clicked, this, &TdlgAddRemoveCategory::btnDeleteClick);
    connect(btnCancel, &QPushButton::clicked, this, &TdlgAddRemoveCategory::btnCancelClick);
    // Errors while reading the list are reported against owner.
    guardDb(owner, [&] {
        m_list->open();
        fillReplacements();
    });
}

void TdlgAddRemoveCategory::fillReplacements()
{
    NewCategory->clear();
    // A blank first entry with no data means a new dialog starts with no replacement chosen;
    // btnDeleteClick reads that invalid data as "none chosen".
    NewCategory->addItem(QString());
    const int nameCol = m_list->fieldIndex(QStringLiteral("category_name"));
    const int idCol = m_list->fieldIndex(QStringLiteral("category_id"));
    // Each row adds its name with its id as item data. The current category is listed too;
    // btnDeleteClick refuses it as a replacement.
    for (int r = 0; r < m_list->recordCount(); ++r)
        NewCategory->addItem(Dataset::toText(m_list->valueAt(r, nameCol)),
                             int(Dataset::toInt(m_list->valueAt(r, idCol))));
}

void TdlgAddRemoveCategory::btnAddClick()
{
    // The trimmed name is what addCategory checks for emptiness and duplicates.
    CategoryEdit->setText(CategoryEdit->text().trimmed());
    guardDb(this, [&] {
        switch (categories::addCategory(m_c, CategoryEdit->text(), Region)) {
        case categories::AddOutcome::Empty: ShowMessageDialog(this, categories::Text::NeedsText); return;
        case categories::AddOutcome::Exists: ShowMessageDialog(this, categories::Text::Exists); return;
        case categories::AddOutcome::Added: done(1); return;
        }
    });
}

void TdlgAddRemoveCategory::btnDeleteClick()
{
    // While an earlier, cut-short deletion still awaits its report, the button settles that report
    // instead of starting a new deletion.
    if (m_afterLoss->waiting()) {
        // What the deletion that was cut short left is told first.
        m_afterLoss->settle();
        return;
    }
    const QVariant replacement = NewCategory->currentData();
    if (!replacement.isValid()) {
        ShowMessageDialog(this, categories::Text::ChooseReplacement);
        return;
    }
    // A match by either name or id counts as choosing the category being deleted.
    if (NewCategory->currentText() == lblCurrent->text() || replacement.toInt() == Category_ID) {
        ShowMessageDialog(this, categories::Text::SameReplacement);
        return;
    }
    if (!AskYesNo(this, categories::Text::confirmDelete(lblCurrent->text()), true))
        return;
    try {
        // The dialog's list and the owner's, read with the commit.
        categories::deleteCategory(m_c, Category_ID, replacement.toInt(),
                                   QStringList{m_list->openingStatement()} + m_thenRead);
        // The list and combo are rebuilt after the commit, so the deleted category drops out and
        // the combo is back on its blank entry.
        m_list->refresh();
        fillReplacements();
    } catch (const DbError &e) {
        // These are copied now because the callback may run after a reconnect. It then reports
        // this deletion's ids and names, not what the widgets show by then.
        const int id = Category_ID;
        const QString name = lblCurrent->text();
        const int replacementId = replacement.toInt();
        const QString replacementName = NewCategory->currentText();
        if (!m_c.causedByLoss(e)) {
            // Refused by the server: what the two categories hold is read
            // back and told. A refusal of the program's own is told as it is.
            if (e.nativeCode() == 0)
                ShowDbError(this, e);
            else
                tellWhatIsLeft(id, name, replacementId, replacementName, e);
            return;
        }
        // Cut short: the main window tells of the loss; once connected
        // again, what the two categories hold is read back and told.
        m_afterLoss->wait([=, this] { tellWhatIsLeft(id, name, replacementId, replacementName); });
    }
}

// deletionAfterLoss reads back what the two categories hold and builds the message. It gets the
// refusal's failure text, or an empty text when the deletion was only cut short.
void TdlgAddRemoveCategory::tellWhatIsLeft(int id, const QString &name, int replacementId,
                                           const QString &replacementName, const std::optional<DbError> &refusal)
{
    try {
        ShowMessageDialog(this,
                          categories::deletionAfterLoss(m_c, id, name, replacementId, replacementName,
                                                        refusal ? refusal->failure() : QString()));
        m_list->refresh();
        fillReplacements();
    } catch (const DbError &e) {
        // If the read-back is itself cut short, the same report waits again with the same
        // arguments, so it is retried on each reconnect until it goes through.
        if (m_c.causedByLoss(e))
            m_afterLoss->wait([=, this] { tellWhatIsLeft(id, name, replacementId, replacementName, refusal); });
        else
            ShowDbError(this, refusal ? *refusal : e);
    }
}

void TdlgAddRemoveCategory::btnCancelClick()
{
    // 2 is the cancelled code, as with the rename dialog's Cancel.
    done(2);
}

void AddRemoveCategory(QWidget *owner, Connection &c, kzo::Session &session, int region, int categoryId,
                       const QString &name, const QStringList &thenRead)
{
    TdlgAddRemoveCategory dlg(c, region, categoryId, name, session.edition() == QLatin1String("qorshop"), owner);
    // m_thenRead is set before the dialog runs and is read only when a deletion is committed.
    dlg.m_thenRead = thenRead;
    // All three buttons are themed, even though only Cancel sits in the bottom row.
    backoffice::themeDialog(&dlg, dlg.Panel, {dlg.btnAdd, dlg.btnDelete, dlg.btnCancel}, true);
    kzo::answers::runDialog(&dlg);
}

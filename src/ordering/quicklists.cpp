/*
 * Builds the three quick-list screens: the save/move dialog that turns the cart into a named list,
 * the rename dialog, and the quick-list screen with a grid of lists beside a grid of the current
 * list's items. Every grid views the data module's shared dbQuickLists or dbQuickListItems through
 * a DatasetModel, so the current row in one grid is the current list everywhere. The buttons run
 * no SQL of their own: they call saveCartToQuickList, deleteQuickList, deleteQuickListItem and
 * renameQuickList and show the DbError those throw. The save dialog checks the typed name before
 * writing, and its save buttons close it only after the write succeeded.
 */
#include "ordering/quicklists.h"

#include "db/command.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/sqltext.h"
#include "db/transaction.h"
#include "db/typedtext.h"
#include "ordering/cart.h"
#include "ordering/shop.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/taborder.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/options.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QSqlQuery>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <algorithm>

using kzo::addPanel;
using kzo::GradientPanel;
using kzo::namedButton;
using kzo::namedLabel;
using kzo::pixelFont;
using kzo::ThemedButton;
using kzo::db::Column;
using kzo::db::Connection;
using kzo::db::Dataset;
using kzo::db::DatasetModel;
using kzo::db::DbError;
using kzo::db::fmtInt;
using kzo::db::Query;

namespace {

// Both dialogs cap the typed name at this many characters, the size of the column named beside it,
// so a name the edit accepts always fits the stored column.
constexpr int DescriptionLength = 100; // jos_kzo_quicklists.description

// Used for the save dialog's list grid and the screen's list grid. The items grid sets the same
// options by hand because it has to be a TQuickListItemView rather than a plain QTableView.
QTableView *readOnlyGrid(const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(true);
    kzo::applyGridStyles(view);
    return view;
}

// The items grid's model: the quantity centred, and the description read
// out with the SKU.
class QuickListItemModel : public DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Integer columns (the items grid's Quantity) are centred. Any other role or column falls
        // through to the base model.
        if (index.isValid() && role == Qt::TextAlignmentRole && columns().at(index.column()).kind == Column::Integer)
            return int(Qt::AlignCenter);
        // Column 0 (the SKU) is read out as "SKU, description", because the description is not a
        // column but is painted under the row by the view. For example, "A12" with description
        // "Bolt" reads "A12, Bolt". Without a dataset or a description field the base text is
        // used.
        if (index.isValid() && role == Qt::AccessibleTextRole && index.column() == 0 && dataset()) {
            const int c = dataset()->fieldIndex(QStringLiteral("description"));
            if (c >= 0)
                return displayText(index.row(), 0) + QStringLiteral(", ")
                    + Dataset::toText(dataset()->valueAt(index.row(), c));
        }
        return DatasetModel::data(index, role);
    }
};

// Paints a cell's background over the whole (two-line) row height and its
// text in the upper line; the view paints the preview line below.
class UpperLineDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Draws the selection and hover background first, so it covers both lines of the row. The
    // halved rectangle then keeps the delegate's text in the upper half.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        // Without a widget there is no style, so the background is skipped and only the text is
        // drawn.
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
        // With a row 40 pixels high the SKU or quantity text is laid out in the top 20 pixels,
        // leaving the lower 20 for the description that paintEvent draws.
        opt.rect.setHeight(option.rect.height() / 2);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

// ---- Save / move dialog

TdlgMoveToQuickList::TdlgMoveToQuickList(TMainData &data, int user, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_user(user)
{
    setObjectName(QStringLiteral("dlgMoveToQuickList"));
    // The layout's gaps below are sized to fill exactly these 371 by 619 pixels.
    setFixedSize(371, 619);
    Panel = addPanel(this);
    Panel->setGradient(0xC0DCC0, 0x808080); // RGB 192, 220, 192 to 128, 128, 128

    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Save / Move Cart to Quicklist"), Panel);
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 21));

    cxGrid1 = readOnlyGrid(QStringLiteral("cxGrid1"), Panel);
    cxGrid1->setAccessibleName(QStringLiteral("Existing Quicklists"));
    const QList<Column> columns{{QStringLiteral("Existing Quicklists"), QStringLiteral("description"), 320}};
    // Shows the names already in use, read from the shared dbQuickLists, so the user can pick a
    // name that is free.
    cxGrid1->setModel(new DatasetModel(data.dbQuickLists, columns, cxGrid1));
    cxGrid1->setFixedSize(337, 281);

    DescriptionEdit = new QLineEdit(Panel);
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    kzo::limitLength(DescriptionEdit, DescriptionLength);
    DescriptionEdit->setFont(pixelFont(DescriptionEdit->font(), 16));
    DescriptionEdit->setFixedWidth(337);
    cxLabel2 = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Name quicklist :"), Panel, DescriptionEdit);
    cxLabel2->setFont(pixelFont(cxLabel2->font(), 16));

    cxButton4 = namedButton(QStringLiteral("cxButton4"),
                            QStringLiteral("Save with selected Quantities (Shoppingcart kept)"), Panel);
    cxButton2 =
        namedButton(QStringLiteral("cxButton2"), QStringLiteral("Save without Quantities (Shoppingcart kept)"), Panel);
    cxButton1 = namedButton(QStringLiteral("cxButton1"),
                            QStringLiteral("Move with selected Quantities (Shoppingcart emptied)"), Panel);
    // The caption in two lines: on one it is wider than the dialog.
    cxCheckBox1 = kzo::namedCheckBox(QStringLiteral("cxCheckBox1"),
                                     QStringLiteral("Keep permanent\n(Otherwise deleted after one time use.)"), Panel);
    cxCheckBox1->setFont(pixelFont(cxCheckBox1->font(), 13));
    // Ticked by default, so a new list is permanent unless the user unticks it. The state is
    // passed to saveCartToQuickList as `permanent` ('Y' or 'N').
    cxCheckBox1->setChecked(true);
    cxButton3 = namedButton(QStringLiteral("cxButton3"), QStringLiteral("Back"), Panel);
    for (ThemedButton *b : {cxButton4, cxButton2, cxButton1, cxButton3})
        b->setFixedSize(337, 25);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 4, 16, 10);
    // The gaps are the ones below: with the style's spacing on top the
    // controls no longer fit the dialog and run into each other.
    layout->setSpacing(0);
    layout->addWidget(cxLabel1, 0, Qt::AlignHCenter);
    layout->addSpacing(8);
    layout->addWidget(cxGrid1);
    layout->addSpacing(12);
    layout->addWidget(cxLabel2);
    layout->addSpacing(4);
    layout->addWidget(DescriptionEdit);
    layout->addSpacing(20);
    layout->addWidget(cxButton4);
    layout->addSpacing(12);
    layout->addWidget(cxButton2);
    layout->addSpacing(12);
    layout->addWidget(cxButton1);
    layout->addSpacing(30);
    layout->addWidget(cxCheckBox1);
    layout->addStretch(1);
    layout->addWidget(cxButton3);

    // Tab: the fields (the list, the name, whether it is kept), then the buttons.
    kzo::setTabOrderFirst(this, {cxGrid1, DescriptionEdit, cxCheckBox1});

    connect(cxButton1, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton2Click);
    connect(cxButton4, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton4Click);
    // Back writes nothing. It closes with value 2, which ShowMoveToQuickListDialog passes on as
    // Back.
    connect(cxButton3, &QPushButton::clicked, this, [this] { done(int(QuickListSave::Back)); });
    DescriptionEdit->setFocus();
}

bool TdlgMoveToQuickList::checkValidity()
{
    // No exceptId is given, so every list in the dataset counts. saveCartToQuickList repeats this
    // test and then checks the database again inside its transaction, so a list added elsewhere
    // meanwhile is caught as well.
    const QString problem = quickListDescriptionProblem(*m_data.dbQuickLists, DescriptionEdit->text());
    if (problem.isEmpty())
        return true;
    ShowMessageDialog(this, problem);
    return false;
}

// The check runs first, so an empty or taken name only shows its message: nothing is written and
// the dialog stays open with the text as typed.
void TdlgMoveToQuickList::save(QuickListSave mode)
{
    if (!checkValidity())
        return;
    try {
        // On success the shared dbQuickLists stands on the new list, and for a move the cart has
        // been emptied and refreshed.
        saveCartToQuickList(m_data, m_user, DescriptionEdit->text(), cxCheckBox1->isChecked(), mode);
    } catch (const DbError &e) {
        // Refused: the dialog stays open with the name and choice as typed.
        ShowDbError(this, e, {{QStringLiteral("description"), QStringLiteral("Name quicklist")}});
        return;
    }
    // The result is the mode's number (Move 1, WithoutQuantities 4, WithQuantities 6), so the
    // caller learns which kind of save was done.
    done(int(mode));
}

// Button to mode: cxButton1 is Move, cxButton2 is WithoutQuantities, cxButton4 is WithQuantities.
void TdlgMoveToQuickList::cxButton1Click()
{
    save(QuickListSave::Move);
}

void TdlgMoveToQuickList::cxButton2Click()
{
    save(QuickListSave::WithoutQuantities);
}

void TdlgMoveToQuickList::cxButton4Click()
{
    save(QuickListSave::WithQuantities);
}

std::unique_ptr<TdlgMoveToQuickList> createMoveToQuickListDialog(QWidget *owner, TMainData &data, int user)
{
    const kzo::TTheme &t = kzo::theme();
    // The theme is applied after construction, to the four buttons and then to the dialog's fonts.
    auto dlg = std::make_unique<TdlgMoveToQuickList>(data, user, owner);
    for (ThemedButton *b : {dlg->cxButton4, dlg->cxButton2, dlg->cxButton1, dlg->cxButton3})
        kzo::themeButton(b, t);
    kzo::themeFonts(dlg.get(), t);
    return dlg;
}

// Opens the cart for `user` when it is closed. An empty cart only shows NothingInCart and returns
// Back without showing the dialog.
int ShowMoveToQuickListDialog(QWidget *owner, TMainData &data, int user)
{
    const int back = int(QuickListSave::Back);
    int result = back;
    guardDb(owner, [&] {
        Query *cart = data.dbShoppingCart;
        if (!cart->isOpen()) {
            cart->setParam(QStringLiteral("user"), user);
            cart->open();
        }
        if (cart->isEmpty()) {
            ShowMessageDialog(owner, QuickListText::NothingInCart);
            return;
        }
        // The lists are opened before the dialog is built, because its grid and its name check
        // both read dbQuickLists.
        openQuickLists(data, user);
        auto dlg = createMoveToQuickListDialog(owner, data, user);
        // The dialog saves on its buttons and closes only when the save took.
        result = kzo::answers::runDialog(dlg.get());
    });
    // Only the three save results pass through. Anything else becomes Back (2): the Back button, a
    // dialog closed without a button, or a run that never reached the dialog and so left result at
    // back.
    if (result != int(QuickListSave::Move) && result != int(QuickListSave::WithoutQuantities)
        && result != int(QuickListSave::WithQuantities))
        return back;
    return result;
}

// ---- Description dialog

TdlgEditQuickListDescription::TdlgEditQuickListDescription(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgEditQuickListDescription"));
    // Unlike the save dialog, this one takes its gradient from the theme (see
    // createEditQuickListDescription).
    setFixedSize(738, 175);
    Panel = addPanel(this);

    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Edit Quicklist Description"), Panel);
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 19));
    DescriptionEdit = new QLineEdit(Panel);
    DescriptionEdit->setObjectName(QStringLiteral("DescriptionEdit"));
    kzo::limitLength(DescriptionEdit, DescriptionLength);
    DescriptionEdit->setFixedWidth(569);
    cxLabel2 = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Description :"), Panel, DescriptionEdit);
    cxButton1 = namedButton(QStringLiteral("cxButton1"), QStringLiteral("Save"), Panel);
    cxButton2 = namedButton(QStringLiteral("cxButton2"), QStringLiteral("Cancel"), Panel);
    cxButton1->setFixedSize(75, 25);
    cxButton2->setFixedSize(75, 25);
    // As the default button, Save answers Enter in the field.
    cxButton1->setDefault(true);

    auto *field = new QHBoxLayout;
    field->addWidget(cxLabel2);
    field->addWidget(DescriptionEdit);
    field->addStretch(1);
    auto *buttons = new QHBoxLayout;
    buttons->addSpacing(128);
    buttons->addWidget(cxButton1);
    buttons->addSpacing(69);
    buttons->addWidget(cxButton2);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(32, 16, 32, 16);
    layout->addWidget(cxLabel1, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addLayout(field);
    layout->addSpacing(16);
    layout->addLayout(buttons);

    // 1 means Save and 2 means Cancel. EditQuickListDescription tests only for 1.
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(1); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(2); });
}

std::unique_ptr<TdlgEditQuickListDescription> createEditQuickListDescription(QWidget *owner, const QString &text)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgEditQuickListDescription>(owner);
    dlg->Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    kzo::themeButton(dlg->cxButton1, t);
    kzo::themeButton(dlg->cxButton2, t);
    kzo::themeFonts(dlg.get(), t);
    // Pre-filled with the current name, which is what Cancel hands back unchanged.
    dlg->DescriptionEdit->setText(text);
    dlg->DescriptionEdit->setFocus();
    return dlg;
}

QString TdlgEditQuickListDescription::description() const
{
    return DescriptionEdit->text();
}

QString EditQuickListDescription(QWidget *owner, const QString &text)
{
    auto dlg = createEditQuickListDescription(owner, text);
    // Any result other than Save returns the text it was given. renameQuickList then sees the same
    // name and writes nothing.
    return kzo::answers::runDialog(dlg.get()) == 1 ? dlg->description() : text;
}

// ---- Quick-list screen

TQuickListItemView::TQuickListItemView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new UpperLineDelegate(this));
    // Each row is two text lines high plus 8 pixels: the delegate fills the upper half, and
    // paintEvent writes the description in the lower half.
    verticalHeader()->setDefaultSectionSize(2 * fontMetrics().height() + 8);
}

void TQuickListItemView::paintEvent(QPaintEvent *event)
{
    // The description is drawn over the viewport after the base paint, so it sits on top of the
    // backgrounds the delegate drew.
    QTableView::paintEvent(event);
    auto *m = qobject_cast<DatasetModel *>(model());
    const Dataset *ds = m ? m->dataset() : nullptr;
    // Only a DatasetModel with at least one column and a description field gets the extra line.
    if (!ds || m->columnCount() == 0)
        return;
    const int descCol = ds->fieldIndex(QStringLiteral("description"));
    if (descCol < 0)
        return;
    QPainter p(viewport());
    p.setFont(font());
    const int left = columnViewportPosition(0);
    // The line spans from the first column's left edge to the last column's right edge, so a long
    // description runs under both SKU and Quantity.
    const int right = columnViewportPosition(m->columnCount() - 1) + columnWidth(m->columnCount() - 1);
    // rowAt gives -1 on an empty view, so first is clamped to 0.
    const int first = std::max(0, rowAt(0));
    // rowAt gives -1 when the bottom of the viewport lies below the last row. The last row is then
    // the model's final row, and the loop also stops at rowCount.
    const int last = rowAt(viewport()->height()) < 0 ? m->rowCount() - 1 : rowAt(viewport()->height());
    for (int r = first; r <= last && r < m->rowCount(); ++r) {
        const int top = rowViewportPosition(r);
        const int h = rowHeight(r);
        // This is the lower half of the row, inset 6 pixels on each side. A 40-pixel row at top 80
        // gets y 100 and height 20; an odd 41-pixel row gets y 100 and height 21, so no pixel is
        // lost.
        const QRect line(left + 6, top + h / 2, right - left - 12, h - h / 2);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
        // The pen follows the row's selection, so the description stays readable on the highlight.
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
        // The description is cut at the right with an ellipsis to fit the line, and never wraps
        // into the next row.
        p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(Dataset::toText(ds->valueAt(r, descCol)), Qt::ElideRight, line.width()));
    }
}

TfrmQuickLists::TfrmQuickLists(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmQuickLists"));

    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("QuickLists"), Panel);
    cxLabel2 = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Content"), Panel);
    for (QLabel *l : {cxLabel1, cxLabel2})
        l->setFont(pixelFont(l->font(), 19, true));

    QuicklistView = readOnlyGrid(QStringLiteral("QuicklistView"), Panel);
    QuicklistView->setAccessibleName(QStringLiteral("Quicklists"));
    const QList<Column> listColumns{
        {QStringLiteral("Name Quicklist"), QStringLiteral("description"), 399},
        {QStringLiteral("Permanent"), QStringLiteral("permanent"), 63, false, Column::Check},
    };
    m_listModel = new DatasetModel(data.dbQuickLists, listColumns, QuicklistView);
    QuicklistView->setModel(m_listModel);
    // Only the name column stretches. The Permanent column keeps its width, at least 63 pixels and
    // at least its header's size hint, so the caption is not cut.
    QuicklistView->horizontalHeader()->setStretchLastSection(false);
    QuicklistView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    QuicklistView->horizontalHeader()->setMinimumSectionSize(63);
    setColumnWidths(QuicklistView, listColumns);
    QuicklistView->setColumnWidth(
        1, std::max(listColumns[1].width, QuicklistView->horizontalHeader()->sectionSizeHint(1)));
    followDataset(QuicklistView, data.dbQuickLists);

    QuickListItemView = new TQuickListItemView(Panel);
    QuickListItemView->setObjectName(QStringLiteral("QuickListItemView"));
    QuickListItemView->setAccessibleName(QStringLiteral("Quicklist content"));
    QuickListItemView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QuickListItemView->setSelectionBehavior(QAbstractItemView::SelectRows);
    QuickListItemView->setSelectionMode(QAbstractItemView::SingleSelection);
    QuickListItemView->verticalHeader()->setVisible(false);
    QuickListItemView->horizontalHeader()->setStretchLastSection(true);
    const QList<Column> itemColumns{
        {QStringLiteral("SKU"), QStringLiteral("sku"), 366},
        {QStringLiteral("Quantity"), QStringLiteral("quantity"), 111, false, Column::Integer},
    };
    // QuickListItemModel centres the quantity and adds the description to what is read out for the
    // SKU.
    m_itemModel = new QuickListItemModel(data.dbQuickListItems, itemColumns, QuickListItemView);
    QuickListItemView->setModel(m_itemModel);
    kzo::applyGridStyles(QuickListItemView);
    setColumnWidths(QuickListItemView, itemColumns);
    followDataset(QuickListItemView, data.dbQuickListItems);

    btnDeleteQuicklist =
        namedButton(QStringLiteral("btnDeleteQuicklist"), QStringLiteral("Delete selected Quicklist"), Panel);
    btnDeleteQuicklist->setFixedSize(217, 25);
    cxButton1 = namedButton(QStringLiteral("cxButton1"), QStringLiteral("Edit Name"), Panel);
    cxButton1->setFixedSize(145, 25);
    btnDeleteLines = namedButton(QStringLiteral("btnDeleteLines"), QStringLiteral("Delete selected item"), Panel);
    btnDeleteLines->setFixedSize(177, 25);

    auto *grid = new QGridLayout;
    grid->setContentsMargins(16, 10, 21, 0);
    grid->setHorizontalSpacing(39);
    grid->addWidget(cxLabel1, 0, 0, Qt::AlignHCenter);
    grid->addWidget(cxLabel2, 0, 1, Qt::AlignHCenter);
    grid->addWidget(QuicklistView, 1, 0);
    grid->addWidget(QuickListItemView, 1, 1);
    auto *listButtons = new QHBoxLayout;
    listButtons->addWidget(btnDeleteQuicklist);
    listButtons->addStretch(1);
    listButtons->addWidget(cxButton1);
    grid->addLayout(listButtons, 2, 0);
    auto *itemButtons = new QHBoxLayout;
    itemButtons->addWidget(btnDeleteLines);
    itemButtons->addStretch(1);
    grid->addLayout(itemButtons, 2, 1);
    grid->setRowStretch(1, 1);
    // When the screen is resized, the two grids share the width in the ratio 465 to 479.
    grid->setColumnStretch(0, 465);
    grid->setColumnStretch(1, 479);
    contentLayout()->addLayout(grid, 1);

    connect(btnDeleteQuicklist, &QPushButton::clicked, this, &TfrmQuickLists::btnDeleteQuicklistClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmQuickLists::cxButton1Click);
    connect(btnDeleteLines, &QPushButton::clicked, this, &TfrmQuickLists::btnDeleteLinesClick);
}

void TfrmQuickLists::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    for (ThemedButton *b : {btnDeleteQuicklist, cxButton1, btnDeleteLines})
        kzo::themeButton(b, t);
    if (!t.ShopFont.isEmpty()) {
        // The shop font changes only the family, and only when the theme names one. Sizes set in
        // the constructor are kept.
        for (QWidget *w : std::initializer_list<QWidget *>{cxLabel1, cxLabel2, btnSluiten}) {
            QFont f = w->font();
            f.setFamily(t.ShopFont);
            w->setFont(f);
        }
    }
    // Opened by the account set-up after the log-in; opened here when not.
    guardDb(this, [&] { openQuickLists(m_data, m_session.userId()); });
}

void TfrmQuickLists::ConnectionRestored()
{
    Query::openClosed({m_data.dbQuickLists, m_data.dbQuickListItems});
}

void TfrmQuickLists::btnDeleteLinesClick()
{
    guardDb(this, [&] {
        Query *items = m_data.dbQuickListItems;
        // With no list or no item selected, nothing is asked and nothing is deleted.
        if (!items->isOpen() || items->recNo() < 0)
            return;
        const QString opties = m_session.userOptions();
        // The question is skipped when the user's options include NoSingleItemWarning. Otherwise,
        // answering No keeps the item.
        if (!optionChecked(opties, options::NoSingleItemWarning)
            && !AskYesNo(this, QuickListText::deleteItem(items->asString(QStringLiteral("sku"))), true))
            return;
        // Deletes the current record of the shared items dataset directly, with no transaction
        // around it.
        deleteQuickListItem(m_data);
    });
}

void TfrmQuickLists::btnDeleteQuicklistClick()
{
    guardDb(this, [&] {
        Query *lists = m_data.dbQuickLists;
        if (!lists->isOpen() || lists->recNo() < 0)
            return;
        // A whole list is always confirmed; no user option skips this question.
        if (!AskYesNo(this, QuickListText::DeleteList, true))
            return;
        // Deletes the list's row and items together, then reads the user's lists again. On a
        // failure the datasets are read again before the error reaches the handler.
        deleteQuickList(m_data, m_session.userId());
    });
}

void TfrmQuickLists::cxButton1Click()
{
    guardDb(this, [&] {
        Query *lists = m_data.dbQuickLists;
        if (!lists->isOpen() || lists->recNo() < 0)
            return;
        // On Cancel the unchanged name comes back and nothing is written. Any other text, even an
        // empty one or one held by another list, is stored as typed.
        const QString description = EditQuickListDescription(this, lists->asString(QStringLiteral("description")));
        renameQuickList(m_data, description);
    });
}

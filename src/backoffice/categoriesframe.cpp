/*
 * The category screen: a product grid and a category grid for the region chosen in the combo box,
 * the products narrowed by typed text and by one category. Changing the current product marks, 250
 * ms later, the categories it is linked to; Assign writes the marked categories over the links of
 * the marked products. The lists are read through statements sent ahead in one exchange
 * (listStatements, then open or refresh), and a restored connection first puts back links an
 * assignment cut short, then reads the lists again and keeps the user's marks. The constructor
 * only builds; Initialize fills the regions and reads the lists.
 */
#include "backoffice/categoriesframe.h"

#include "backoffice/categories.h"
#include "backoffice/categorydialogs.h"
#include "db/batch.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/regions.h"
#include "shell/session.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

using kzo::namedButton;
using kzo::namedLabel;
using kzo::ThemedButton;
using kzo::db::Column;
using kzo::db::Dataset;
using kzo::db::DatasetModel;
using kzo::db::DbError;
using kzo::db::Query;

namespace {

// Both grids: whole rows, several at once with Ctrl and Shift, no row numbers.
QTableView *multiSelectGrid(const QString &name, QWidget *parent)
{
    auto *view = new QTableView(parent);
    view->setObjectName(name);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view->verticalHeader()->setVisible(false);
    view->horizontalHeader()->setStretchLastSection(false);
    view->setAccessibleName(name);
    view->setItemDelegate(new kzo::TypedNumberDelegate(view)); // a number cell takes every key typed
    kzo::applyGridStyles(view);
    return view;
}

// Ids come in grid order, not the order rows were clicked: rows 5 then 2 marked give the ids of
// row 2 and row 5. A missing field or a row past the dataset's records adds nothing.
QList<int> selectedIds(const QTableView *view, const Dataset &ds, const QString &field)
{
    QList<int> rows;
    for (const QModelIndex &i : view->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    const int col = ds.fieldIndex(field);
    QList<int> ids;
    for (int r : rows)
        if (col >= 0 && r < ds.recordCount())
            ids << int(Dataset::toInt(ds.valueAt(r, col)));
    return ids;
}

// Selects the rows of these ids again (after the rows were read again) and
// makes the first of them the current row.
void selectIds(QTableView *view, const Dataset &ds, const QString &field, const QList<int> &ids)
{
    // A missing field selects nothing, and ClearAndSelect below then clears every mark.
    const int col = ds.fieldIndex(field);
    QItemSelectionModel *sel = view->selectionModel();
    QItemSelection rows;
    int first = -1;
    for (int r = 0; col >= 0 && r < ds.recordCount(); ++r) {
        if (!ids.contains(int(Dataset::toInt(ds.valueAt(r, col)))))
            continue;
        rows.select(view->model()->index(r, 0), view->model()->index(r, view->model()->columnCount() - 1));
        if (first < 0)
            first = r;
    }
    // NoUpdate moves the current row without touching the selection, which the next line replaces
    // whole.
    if (first >= 0)
        sel->setCurrentIndex(view->model()->index(first, 0), QItemSelectionModel::NoUpdate);
    sel->select(rows, QItemSelectionModel::ClearAndSelect);
}

} // namespace

// Three queries on the main data connection; none is opened here.
TfrmCategories::TfrmCategories(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmCategories"));
    m_countries = new Query(data.MyConnection, this);
    m_countries->setSQL(QStringLiteral("SELECT country_id, country_name FROM jos_country order by country_name"));
    m_products = new Query(data.MyConnection, this);
    // Category 0: every product of the region, no category filter yet.
    m_products->setSQL(categories::productListSql(0));
    m_categories = new Query(data.MyConnection, this);
    m_categories->setSQL(categories::categoryListSql());
    // The display order typed in place is written only over the order the
    // grid showed: a change someone else stored meanwhile is not overwritten.
    m_categories->setTypedEdits({{QStringLiteral("list_order"), QStringLiteral("Order")}});
    // The datasets must exist first: the models built here read them.
    buildWidgets();
}

void TfrmCategories::buildWidgets()
{
    // Each column is a title, a field and a width; the id column is third, and the grids below
    // hide it by index 2, so the order must stay.
    m_productModel = new DatasetModel(m_products,
                                      {{QStringLiteral("SKU"), QStringLiteral("product_sku"), 140},
                                       {QStringLiteral("Product Name"), QStringLiteral("product_name"), 300},
                                       {QStringLiteral("product_id"), QStringLiteral("product_id"), 60}},
                                      this);
    m_categoryModel =
        new DatasetModel(m_categories,
                         {{QStringLiteral("Category Name"), QStringLiteral("category_name"), 260},
                          {QStringLiteral("Order"), QStringLiteral("list_order"), 60, true, Column::Integer},
                          {QStringLiteral("category_id"), QStringLiteral("category_id"), 60}},
                         this);

    ProductView = multiSelectGrid(QStringLiteral("ProductView"), Panel);
    ProductView->setModel(m_productModel);
    // Products are only selected, never edited; the category grid below lets the order be typed in
    // place.
    ProductView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ProductView->setColumnHidden(2, true);
    ProductView->setColumnWidth(0, 140);
    ProductView->horizontalHeader()->setStretchLastSection(true);
    CategoryView = multiSelectGrid(QStringLiteral("CategoryView"), Panel);
    CategoryView->setModel(m_categoryModel);
    CategoryView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed);
    CategoryView->setColumnHidden(2, true);
    CategoryView->setColumnWidth(1, 60);
    CategoryView->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    // In this order: layOut places the controls and wire connects them, so both need them built.
    buildControls();
    layOut();
    wire();
}

// The region, filter and category controls and the buttons beside the lists.
void TfrmCategories::buildControls()
{
    RegionEdit = new QComboBox(Panel);
    RegionEdit->setObjectName(QStringLiteral("RegionEdit"));
    RegionEdit->setMinimumWidth(200);
    FilterEdit = new QLineEdit(Panel);
    FilterEdit->setObjectName(QStringLiteral("FilterEdit"));
    FilterEdit->setMaxLength(64);
    CategoryFilter = new QComboBox(Panel);
    CategoryFilter->setObjectName(QStringLiteral("CategoryFilter"));
    CategoryFilter->setMinimumWidth(220);
    btnClearCategory = namedButton(QStringLiteral("btnClearCategory"), QStringLiteral("Clear category filter"), Panel);
    btnAssign = namedButton(QStringLiteral("btnAssign"), QStringLiteral("Assign Category"), Panel);
    cxButton1 = namedButton(QStringLiteral("cxButton1"), QStringLiteral("Edit Description"), Panel);
    btnAddRemove = namedButton(QStringLiteral("btnAddRemove"), QStringLiteral("Add/Remove Category"), Panel);
    cxCheckBox1 = new QCheckBox(QStringLiteral("Apply to all regions"), Panel);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    // Disabled here; nothing on this screen enables it.
    cxCheckBox1->setEnabled(false);
    for (ThemedButton *b : {btnClearCategory, btnAssign, cxButton1, btnAddRemove})
        b->setMinimumSize(150, 25);
}

// The filters above the lists; between the lists the multi-select hint and
// the buttons.
void TfrmCategories::layOut()
{
    auto *regionLabel =
        namedLabel(QStringLiteral("cxLabel4"), QStringLiteral("Region / Customer :"), Panel, RegionEdit);
    auto *filterLabel = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Filter Products :"), Panel, FilterEdit);
    auto *catLabel = namedLabel(QStringLiteral("cxLabel5"), QStringLiteral("Show only products from category : "),
                                Panel, CategoryFilter);

    auto *top = new QGridLayout;
    top->setContentsMargins(12, 12, 12, 4);
    top->addWidget(regionLabel, 0, 0);
    top->addWidget(RegionEdit, 0, 1);
    top->addWidget(filterLabel, 1, 0);
    top->addWidget(FilterEdit, 1, 1);
    top->addWidget(catLabel, 2, 0);
    top->addWidget(CategoryFilter, 2, 1);
    top->addWidget(btnClearCategory, 2, 2);
    // The empty fourth column takes the spare width, so the controls stay at the left.
    top->setColumnStretch(3, 1);

    auto *hint = new QVBoxLayout;
    // Each pair is an object name and one line of the hint beside the buttons.
    const char *hints[][2] = {{"cxLabel6", "Multiselect"},     {"cxLabel7", "Products and"},
                              {"cxLabel8", "Categories with"}, {"cxLabel9", "CTRL and SHIFT"},
                              {"cxLabel10", "together with"},  {"cxLabel3", "Mouse and Keyboard"}};
    for (const auto &h : hints)
        hint->addWidget(namedLabel(QString::fromLatin1(h[0]), QString::fromLatin1(h[1]), Panel));
    hint->addSpacing(16);
    hint->addWidget(btnAssign);
    hint->addWidget(cxButton1);
    hint->addWidget(btnAddRemove);
    hint->addWidget(cxCheckBox1);
    hint->addStretch(1);

    auto *lists = new QHBoxLayout;
    lists->setContentsMargins(12, 4, 12, 8);
    lists->setSpacing(14);
    // The product grid gets three parts of the width, the category grid two.
    lists->addWidget(ProductView, 3);
    lists->addLayout(hint);
    lists->addWidget(CategoryView, 2);

    contentLayout()->addLayout(top);
    contentLayout()->addLayout(lists, 1);
    bottomRow()->setContentsMargins(0, 0, 12, 8);
    placeActionsLast({btnAssign, cxButton1, btnAddRemove, cxCheckBox1});
}

// The timers and every handler.
void TfrmCategories::wire()
{
    // Single-shot timers restarted on each change: the search runs 500 ms after typing stops, the
    // category marks 250 ms after the product selection settles.
    SlowSearchTimer =
        kzo::namedSingleShot(this, QStringLiteral("SlowSearchTimer"), 500, &TfrmCategories::SlowSearchTimerTimer);
    Timer1 = kzo::namedSingleShot(this, QStringLiteral("Timer1"), 250, &TfrmCategories::Timer1Timer);

    // activated fires only for the user's choice, so setCurrentIndex in fillRegionEdit and
    // chooseRegion does not read the lists again.
    connect(RegionEdit, &QComboBox::activated, this, &TfrmCategories::RegionEditChange);
    connect(FilterEdit, &QLineEdit::textChanged, this, &TfrmCategories::FilterEditPropertiesChange);
    // currentIndexChanged also fires when the code sets the index: fillCategoryFilter and
    // RegionEditChange block it while they do, and btnClearCategoryClick relies on it.
    connect(CategoryFilter, &QComboBox::currentIndexChanged, this, &TfrmCategories::cxLookupComboBox1PropertiesChange);
    connect(btnClearCategory, &QPushButton::clicked, this, &TfrmCategories::btnClearCategoryClick);
    // Both a new selection and a new current row restart Timer1: the marks follow the current row.
    connect(ProductView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TfrmCategories::ProductViewSelectionChanged);
    connect(ProductView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            &TfrmCategories::ProductViewSelectionChanged);
    connect(btnAssign, &QPushButton::clicked, this, &TfrmCategories::btnAssignClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmCategories::cxButton1Click);
    connect(btnAddRemove, &QPushButton::clicked, this, &TfrmCategories::btnAddRemoveClick);
    // Every reset of the category list rebuilds the category filter.
    connect(m_categories, &Dataset::reset, this, &TfrmCategories::fillCategoryFilter);
    // The display order as its column holds it, before it is written.
    m_categoryModel->setRowCheck([this](const Dataset &row) {
        return kzo::db::numberRefusal(*m_data.MyConnection, QStringLiteral("jos_vm_category"),
                                      QStringLiteral("list_order"), row.value(QStringLiteral("list_order")),
                                      QStringLiteral("Order"));
    });
    // A refused in-place write is shown to the user.
    connect(m_categoryModel, &DatasetModel::writeFailed, this,
            [this](const QString &message) { ShowMessageDialog(this, message); });
}

// Runs after construction. The three steps run in this order; a throw in one skips the later ones.
// Timer1 then marks the categories of the current product.
void TfrmCategories::Initialize()
{
    for (ThemedButton *b : {btnClearCategory, btnAssign, cxButton1, btnAddRemove})
        kzo::themeButton(b);
    kzo::themeFonts(this);
    guardDb(this, [&] {
        fillRegionEdit();
        chooseRegion();
        readLists();
    });
    Timer1->start();
}

// A put-back that fails throws with linksLeft added, keeping the statement and native code; it is
// not tried again, as the list is emptied first.
void TfrmCategories::ConnectionRestored()
{
    if (!m_linksToPutBack.isEmpty()) {
        // Copied and emptied before running, so a failure is not replayed at the next restore.
        const QStringList undo = m_linksToPutBack;
        m_linksToPutBack.clear();
        try {
            m_data.MyConnection->batches().exec(undo);
        } catch (const DbError &e) {
            throw DbError(e.message() + QStringLiteral("\r") + categories::Text::linksLeft(), e.sql(), e.nativeCode());
        }
    }
    // The lists read again for the region, category and search as they
    // stand; the products and categories the user had marked stay marked.
    const QList<int> products = selectedProductIds();
    const QList<int> categories = selectedCategoryIds();
    Query::readTogether({m_countries, m_categories, m_products});
    selectIds(ProductView, *m_products, QStringLiteral("product_id"), products);
    selectIds(CategoryView, *m_categories, QStringLiteral("category_id"), categories);
    // Selecting the products again restarts Timer1, which would replace the category marks with
    // the current product's links.
    Timer1->stop(); // the marks stand as the user left them
}

void TfrmCategories::fillRegionEdit()
{
    // Opened the first time, refreshed on later calls.
    m_countries->isOpen() ? m_countries->refresh() : m_countries->open();
    const QString more = kzo::db::Dataset::toText(m_session.moreCountries());
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    const regions::AccountRegions r = regions::forAccount(*m_countries, m_session.homeRegion(), more, qorshop);
    RegionEdit->clear();
    int current = -1;
    for (const regions::Item &item : r.items) {
        // A pseudo entry gets no data; chooseRegion tells it apart by the invalid QVariant.
        RegionEdit->addItem(item.name, item.pseudo ? QVariant() : QVariant(item.id));
        // The first real entry of the session's region.
        if (!item.pseudo && item.id == m_session.region() && current < 0)
            current = RegionEdit->count() - 1;
    }
    // A pseudo entry ("All Regions", ...) stands for no region: the first real one.
    if (current < 0)
        current = RegionEdit->count() > 1 ? 1 : 0;
    RegionEdit->setCurrentIndex(current);
}

// Returns false and puts back the previous entry when the chosen region is not among the countries
// read; otherwise stores the region and its index.
bool TfrmCategories::chooseRegion()
{
    int index = RegionEdit->currentIndex();
    // A pseudo entry chosen moves to the first real one, index 1, where there is one.
    if (index >= 0 && !RegionEdit->itemData(index).isValid() && RegionEdit->count() > 1) {
        index = 1;
        RegionEdit->setCurrentIndex(index);
    }
    const QVariant id = RegionEdit->itemData(index);
    if (index < 0 || !id.isValid() || !m_countries->locate(QStringLiteral("country_id"), id)) {
        ShowMessageDialog(this, categories::Text::RegionNotFound);
        // Only where a region was chosen before; otherwise the combo keeps the refused entry.
        if (m_regionIndex >= 0)
            RegionEdit->setCurrentIndex(m_regionIndex);
        return false;
    }
    m_region = id.toInt();
    m_regionIndex = index;
    return true;
}

// Call after chooseRegion: listStatements binds m_region. The held reads live to the end of this
// function, where open or refresh take them.
void TfrmCategories::readLists()
{
    // The region's categories and its product list in one exchange (the
    // list as the category filter stands).
    const kzo::db::Prefetched held(*m_data.MyConnection, listStatements());
    m_categories->isOpen() ? m_categories->refresh() : m_categories->open();
    applyProductQuery();
}

// Sets the region on the category list as it goes. A throwaway product query set up exactly as
// applyProductQuery sets up m_products gives the statement to send ahead, so the two match.
QStringList TfrmCategories::listStatements()
{
    m_categories->setParam(QStringLiteral("region"), m_region);
    kzo::db::Query products(m_data.MyConnection);
    setUpProductQuery(products);
    return {m_categories->openingStatement(), products.openingStatement()};
}

void TfrmCategories::setUpProductQuery()
{
    // Closed before its text changes, so applyProductQuery opens it with the new text.
    m_products->close();
    setUpProductQuery(*m_products);
}

void TfrmCategories::setUpProductQuery(kzo::db::Query &products) const
{
    // The blank first entry has no data: category 0, every product of the region.
    const QVariant cat = CategoryFilter->currentData();
    products.setSQL(categories::productListSql(cat.isValid() ? cat.toInt() : 0));
    products.setParam(QStringLiteral("region"), m_region);
    products.setFilterSQL(categories::searchCondition(*m_data.MyConnection, FilterEdit->text(), m_region));
}

void TfrmCategories::applyProductQuery()
{
    setUpProductQuery();
    m_products->open();
}

// Signals are blocked so the rebuild does not reopen the product list. The category chosen before
// stays chosen if it is still listed; findData gives -1 when it is not, and index 0 is the blank
// entry, so both fall back to 0.
void TfrmCategories::fillCategoryFilter()
{
    const QVariant chosen = CategoryFilter->currentData();
    const QSignalBlocker block(CategoryFilter);
    CategoryFilter->clear();
    CategoryFilter->addItem(QString());
    const int nameCol = m_categories->fieldIndex(QStringLiteral("category_name"));
    const int idCol = m_categories->fieldIndex(QStringLiteral("category_id"));
    for (int r = 0; r < m_categories->recordCount(); ++r)
        CategoryFilter->addItem(Dataset::toText(m_categories->valueAt(r, nameCol)),
                                int(Dataset::toInt(m_categories->valueAt(r, idCol))));
    const int again = chosen.isValid() ? CategoryFilter->findData(chosen) : -1;
    CategoryFilter->setCurrentIndex(again > 0 ? again : 0);
}

// A region refused by chooseRegion reads nothing and leaves Timer1 alone.
void TfrmCategories::RegionEditChange()
{
    bool chosen = true;
    guardDb(this, [&] {
        m_countries->refresh(); // a region may have gone since the screen opened
        chosen = chooseRegion();
        if (!chosen)
            return;
        const QSignalBlocker block(CategoryFilter);
        // Blocked so the product list is not opened once for the old filter and again in
        // readLists.
        CategoryFilter->setCurrentIndex(0); // the old region's category means nothing here
        readLists();
    });
    if (!chosen)
        return;
    restart(Timer1);
}

void TfrmCategories::FilterEditPropertiesChange()
{
    restart(SlowSearchTimer);
}

// Only the search condition changes; the category filter and region stay.
void TfrmCategories::SlowSearchTimerTimer()
{
    SlowSearchTimer->stop();
    guardDb(this, [&] {
        m_products->setFilterSQL(categories::searchCondition(*m_data.MyConnection, FilterEdit->text(), m_region));
    });
}

// A new category filter changes the product statement itself, so the query is set up again and
// reopened.
void TfrmCategories::cxLookupComboBox1PropertiesChange()
{
    guardDb(this, [&] { applyProductQuery(); });
}

void TfrmCategories::btnClearCategoryClick()
{
    // Fires currentIndexChanged, which reopens the product list, unless the blank entry is already
    // chosen.
    CategoryFilter->setCurrentIndex(0);
}

void TfrmCategories::ProductViewSelectionChanged()
{
    restart(Timer1);
}

// The category marks become exactly the links of the current product; with no valid current row
// they are cleared.
void TfrmCategories::Timer1Timer()
{
    Timer1->stop();
    const QModelIndex current = ProductView->currentIndex();
    const int idCol = m_products->fieldIndex(QStringLiteral("product_id"));
    QItemSelectionModel *sel = CategoryView->selectionModel();
    guardDb(this, [&] {
        QList<int> linked;
        if (current.isValid() && idCol >= 0 && current.row() < m_products->recordCount())
            linked = categories::linkedCategories(*m_data.MyConnection,
                                                  int(Dataset::toInt(m_products->valueAt(current.row(), idCol))));
        sel->clearSelection();
        const int catCol = m_categories->fieldIndex(QStringLiteral("category_id"));
        QItemSelection marked;
        for (int r = 0; r < m_categories->recordCount(); ++r)
            if (linked.contains(int(Dataset::toInt(m_categories->valueAt(r, catCol)))))
                marked.select(m_categoryModel->index(r, 0),
                              m_categoryModel->index(r, m_categoryModel->columnCount() - 1));
        // Select after clearSelection: only the linked rows stay marked.
        sel->select(marked, QItemSelectionModel::Select);
    });
}

QList<int> TfrmCategories::selectedProductIds() const
{
    return selectedIds(ProductView, *m_products, QStringLiteral("product_id"));
}

QList<int> TfrmCategories::selectedCategoryIds() const
{
    return selectedIds(CategoryView, *m_categories, QStringLiteral("category_id"));
}

bool TfrmCategories::allRegionsSelected() const
{
    // The main window reads "All Regions" only for an account of all regions
    // with region 0 chosen; the operator's shop offers "All Customers" instead.
    return m_session.region() == 0 && m_session.homeRegion() == 0 && m_session.edition() != QLatin1String("qorshop");
}

// The reads are held for the whole handler, so assignmentAllowed and assignCategories take them
// from what was sent ahead. Checks run before the button changes. Restore's destructor resets the
// button and cursor on every way out, a throw included.
void TfrmCategories::btnAssignClick()
{
    guardDb(this, [&] {
        const QList<int> products = selectedProductIds();
        const QList<int> cats = selectedCategoryIds();
        // What the assignment reads before it writes, in one exchange, kept
        // through the wait below.
        const kzo::db::HeldForAction action(*m_data.MyConnection);
        const kzo::db::Prefetched held(
            *m_data.MyConnection,
            categories::assignmentReads(*m_data.MyConnection, m_region, allRegionsSelected(), products));
        if (!categories::assignmentAllowed(*m_data.MyConnection, m_region, allRegionsSelected())) {
            ShowMessageDialog(this, categories::Text::AllRegionsOnly);
            return;
        }
        if (products.isEmpty()) {
            ShowMessageDialog(this, categories::Text::SelectProduct);
            return;
        }
        if (cats.isEmpty()) {
            ShowMessageDialog(this, categories::Text::SelectCategory);
            return;
        }
        btnAssign->setText(QStringLiteral("Please Wait..."));
        btnAssign->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // User input is left out, so no click reaches the screen; only the changed button and
        // cursor are drawn before the write blocks.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        struct Restore
        {
            TfrmCategories *f;
            ~Restore()
            {
                f->btnAssign->setText(QStringLiteral("Assign Category"));
                f->btnAssign->setEnabled(true);
                QApplication::restoreOverrideCursor();
            }
        } restore{this};
        QStringList takeBack;
        try {
            categories::assignCategories(*m_data.MyConnection, products, cats, &takeBack);
        } catch (const DbError &e) {
            // Cut short on tables without transactions: the links go back as
            // they were once connected again (the main window tells the loss).
            if (!m_data.MyConnection->causedByLoss(e))
                throw;
            // Kept for ConnectionRestored; with nothing to put back the error is shown here.
            m_linksToPutBack = takeBack;
            if (takeBack.isEmpty())
                ShowDbError(this, e);
        }
    });
}

// The current row when it is marked, else the first marked row as the selection model lists it,
// else -1.
int TfrmCategories::currentCategoryRow() const
{
    const QModelIndex i = CategoryView->currentIndex();
    if (i.isValid() && CategoryView->selectionModel()->isRowSelected(i.row(), {}))
        return i.row();
    const QModelIndexList rows = CategoryView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Exactly one marked category, or a message and nothing else.
void TfrmCategories::cxButton1Click()
{
    const QModelIndexList rows = CategoryView->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        ShowMessageDialog(this, categories::Text::SelectToEdit);
        return;
    }
    if (rows.size() > 1) {
        ShowMessageDialog(this, categories::Text::OneAtATime);
        return;
    }
    const int row = rows.first().row();
    const QString name =
        Dataset::toText(m_categories->valueAt(row, m_categories->fieldIndex(QStringLiteral("category_name"))));
    const int id =
        int(Dataset::toInt(m_categories->valueAt(row, m_categories->fieldIndex(QStringLiteral("category_id")))));
    // Read before the dialog: the refresh after it may reorder the rows.
    const QList<int> marked = selectedCategoryIds();
    EditCategory(this, *m_data.MyConnection, m_session, m_region, id, name);
    guardDb(this, [&] { m_categories->refresh(); });
    // The list read again keeps the category the user had selected.
    selectIds(CategoryView, *m_categories, QStringLiteral("category_id"), marked);
}

// With no marked category the dialog gets id 0 and an empty name.
void TfrmCategories::btnAddRemoveClick()
{
    const int row = currentCategoryRow();
    int id = 0;
    QString name;
    if (row >= 0) {
        id = int(Dataset::toInt(m_categories->valueAt(row, m_categories->fieldIndex(QStringLiteral("category_id")))));
        name = Dataset::toText(m_categories->valueAt(row, m_categories->fieldIndex(QStringLiteral("category_name"))));
    }
    // The lists come with a deletion's commit; the dialog may be left later.
    const kzo::db::HeldForAction action(*m_data.MyConnection);
    QStringList lists;
    guardDb(this, [&] { lists = listStatements(); });
    // The list statements go with the dialog, so a deletion can send them with its commit.
    AddRemoveCategory(this, *m_data.MyConnection, m_session, m_region, id, name, lists);
    guardDb(this, [&] {
        readLists(); // a deleted category may have been the filter
    });
    restart(Timer1);
}

// Stopped first so the interval counts from now: only the last of quick changes fires.
void TfrmCategories::restart(QTimer *timer)
{
    timer->stop();
    timer->start();
}

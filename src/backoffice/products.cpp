/*
 * A product screen: a searchable SKU list on the left, and on the right the focused SKU's card,
 * thumbnail, short description and a status grid per region. The shared list dbMiniProduct drives
 * everything. Its current-row change calls UpdateSaldo, which reads the SKU's rows and pictures in
 * one exchange, reloads PublishedTable's status and shows the card. m_quiet suppresses that while
 * the list is being read again, so the card is read once, for the row the list rests on. A click
 * on a Published cell publishes the product in that region, or creates it there. Start and Ordered
 * cells are edited through SeasonDelegate, checked by seasonValue and stored by seasonEdited.
 */
#include "backoffice/products.h"

#include "backoffice/changeskudialog.h"
#include "backoffice/productdialogs.h"
#include "backoffice/reportgrid.h"
#include "backoffice/reportlogic.h"
#include "backoffice/reservationedit.h"
#include "db/batch.h"
#include "db/connection.h"
#include "db/datasetmodel.h"
#include "db/displayformats.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "platform/gridstyles.h"
#include "platform/pictureview.h"
#include "platform/plainmessage.h"
#include "platform/propertygrid.h"
#include "platform/themedwidgets.h"
#include "platform/typednumber.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/productdetail.h"
#include "shell/session.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QLoggingCategory>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

// Traces of the status grid's clicks for developers, off unless switched on
// (QT_LOGGING_RULES="kzo.products.status.debug=true"); nothing depends on them.
Q_LOGGING_CATEGORY(lcStatusTrace, "kzo.products.status", QtInfoMsg)

using kzo::PropertyGrid;
using kzo::db::Column;
using kzo::db::Dataset;
using kzo::db::DbError;
using kzo::db::Query;

namespace {

// The SKU field of the list; locate and asString use it to find and read the focused SKU.
const QString Sku = QStringLiteral("product_sku");

// The status grid shows its creation dates as the shop does ("05-Mar-2026").
class StatusModel : public kzo::db::DatasetModel
{
public:
    using DatasetModel::DatasetModel;
    // Display and accessible text of the Created and Start columns come from the edit value, which
    // may be a date or a date-time. A null value shows as empty. Created uses the C locale, so its
    // month names stay English in any user locale, while Start uses the shared date text. Every
    // other role and column is passed on unchanged.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if ((role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
            && (index.column() == TfrmProducts::ColCreated || index.column() == TfrmProducts::ColStart)) {
            const QVariant v = DatasetModel::data(index, Qt::EditRole);
            if (v.isNull())
                return QString();
            const QDate d = v.typeId() == QMetaType::QDateTime ? v.toDateTime().date() : v.toDate();
            // "Created" has a format of its own; the season start is a date as any other.
            return index.column() == TfrmProducts::ColCreated ? QLocale::c().toString(d, QStringLiteral("dd-MMM-yyyy"))
                                                              : kzo::db::dateText(d);
        }
        return DatasetModel::data(index, role);
    }
};

// In-place editing of "Start" (a date, empty for none) and "Ordered" (a
// whole number, empty for none); reports each stored edit.
class SeasonDelegate : public QStyledItemDelegate
{
public:
    // `value` turns a typed text of a column into the value to store, or
    // tells the user why it cannot be stored (false); `edited` gets the row
    // of the sorted grid's source (PublishedTable), the column and the value
    // the cell held before.
    using Value = std::function<bool(int column, const QString &typed, QVariant *value)>;
    using Edited = std::function<void(int row, int column, const QVariant &before)>;
    // Keeps the sorted proxy so that setModelData can report the source row, and the two callbacks
    // that check and report each edit.
    SeasonDelegate(QSortFilterProxyModel *sorted, Value value, Edited edited, QObject *parent)
        : QStyledItemDelegate(parent), m_sorted(sorted), m_value(std::move(value)), m_edited(std::move(edited))
    { }
    // Ordered gets a number editor and Start a plain line edit.
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        // Every key typed stays: what cannot be stored is refused by `value`.
        return index.column() == TfrmProducts::ColOrdered ? kzo::typedNumberEdit(parent) : new QLineEdit(parent);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        // The comma separators are removed, so a cell showing "1,250" opens as "1250".
        static_cast<QLineEdit *>(editor)->setText(index.data(Qt::DisplayRole).toString().remove(QLatin1Char(',')));
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        const QString text = static_cast<QLineEdit *>(editor)->text().trimmed();
        // A trimmed text equal to what the cell shows stores nothing and reports no edit.
        if (text == index.data(Qt::DisplayRole).toString())
            return;
        QVariant value;
        if (!m_value(index.column(), text, &value)) {
            // Refused: the value stays; the typing comes back in its cell to be put right.
            if (auto *view = qobject_cast<QAbstractItemView *>(parent()))
                reopenWithTyped(view, index, text);
            return;
        }
        // The row first: storing the value may sort the rows anew.
        const int row = m_sorted->mapToSource(index).row();
        // The value the cell held before the edit is passed to `edited`, so seasonEdited can store
        // the new value only over that one.
        const QVariant before = index.data(Qt::EditRole);
        // The edit is reported only when the model accepted the value.
        if (model->setData(index, value, Qt::EditRole))
            m_edited(row, index.column(), before);
    }

private:
    QSortFilterProxyModel *m_sorted;
    Value m_value;
    Edited m_edited;
};

// A null value shows as empty. Any other value is the euro sign, a space and the number with three
// decimals in the user's locale; for example 12.5 gives "€ 12.500" in a locale with a decimal
// point.
QString euro(const QVariant &v)
{
    if (v.isNull())
        return QString();
    return QStringLiteral("\u20AC ") + QLocale().toString(Dataset::toFloat(v), 'f', 3);
}

// Every button on this screen is made here, with a 28-pixel minimum height.
kzo::ThemedButton *button(const char *name, const QString &text, QWidget *parent)
{
    kzo::ThemedButton *b = kzo::namedButton(QString::fromLatin1(name), text, parent);
    b->setMinimumHeight(28);
    return b;
}

} // namespace

// m_skuRows is the focused SKU's rows, one per region, which the card and the status grid read.
// The builders create the widgets, and arrange runs last because it places the widgets they made.
TfrmProducts::TfrmProducts(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmProducts"));
    m_skuRows = new Query(m_data.MyConnection, this);
    m_skuRows->setObjectName(QStringLiteral("qrySKURows"));
    m_skuRows->setSQL(products::skuRowsSql());

    buildList();
    buildCard();
    buildStatus();
    buildButtons();
    arrange();
}

// The SKU list and its search.
void TfrmProducts::buildList()
{
    SearchEdit = new QLineEdit(Panel);
    SearchEdit->setObjectName(QStringLiteral("SearchEdit"));
    SearchEdit->setClearButtonEnabled(true); // the field's button: shown while there is text
    SearchEdit->setMaxLength(64);
    cxLabel5 = kzo::namedLabel(QStringLiteral("cxLabel5"), QStringLiteral("Search"), Panel, SearchEdit);
    // A 300 ms single-shot timer; SearchEditPropertiesChange restarts it on every change.
    Timer1 = kzo::namedSingleShot(this, QStringLiteral("Timer1"), 300, &TfrmProducts::Timer1Timer);
    connect(SearchEdit, &QLineEdit::textChanged, this, &TfrmProducts::SearchEditPropertiesChange);

    // The list shows the shared dbMiniProduct, which other screens also use; that is why the
    // destructor disconnects from it.
    m_listModel =
        new kzo::db::DatasetModel(m_data.dbMiniProduct,
                                  {Column{QStringLiteral("SKU"), Sku, 145},
                                   Column{QStringLiteral("Product name"), QStringLiteral("product_name"), 414}},
                                  this);
    ProductView = datasetGrid(QStringLiteral("ProductView"), m_listModel, Panel);
    ProductView->setAccessibleName(QStringLiteral("Products"));
    ProductView->setMinimumWidth(360);
    // The name takes the width the list has left: no sideways scrolling.
    // (A stretched last section keeps its design width as its least.)
    ProductView->horizontalHeader()->setStretchLastSection(false);
    ProductView->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    followDataset(ProductView, m_data.dbMiniProduct);
    // Every move of the list's current row reaches ProductViewFocusedRecordChanged, which reads
    // the new SKU's card unless m_quiet is set.
    connect(m_data.dbMiniProduct, &Dataset::currentChanged, this, &TfrmProducts::ProductViewFocusedRecordChanged);

    Previous = button("Previous", QStringLiteral("Previous"), Panel);
    Next = button("Next", QStringLiteral("Next"), Panel);
    Previous->setAccessibleName(QStringLiteral("Previous product"));
    Next->setAccessibleName(QStringLiteral("Next product"));
    connect(Previous, &QPushButton::clicked, this, &TfrmProducts::PreviousClick);
    connect(Next, &QPushButton::clicked, this, &TfrmProducts::NextClick);
}

// The card of the focused SKU.
void TfrmProducts::buildCard()
{
    ContentGrid = new PropertyGrid(Panel);
    ContentGrid->setObjectName(QStringLiteral("ContentGrid"));
    ContentGrid->setAccessibleName(QStringLiteral("Product card"));
    // The field captions on the card get 160 pixels.
    ContentGrid->setHeaderWidth(160);
    kzo::applyGridStyles(ContentGrid, kzo::StyleSelectie | kzo::StyleHeader);
    ContentGrid->addCategory(QStringLiteral("ContentCategory"), QStringLiteral("Product details"));
    // The card's fields as the one list gives them: the three measures side
    // by side on one line, the fields marked so below the free fields.
    QList<products::CardField> fields;
    // Two passes keep the order of cardFields inside each group: the fields without cardAtEnd
    // first, then those with it. A field without a cardLine is left off the card.
    for (const products::CardField &f : products::cardFields())
        if (!f.cardLine.isEmpty() && !f.cardAtEnd)
            fields << f;
    for (const products::CardField &f : products::cardFields())
        if (!f.cardLine.isEmpty() && f.cardAtEnd)
            fields << f;
    // Turns a card field into a grid line. The price is a decimal shown with the euro sign at the
    // field's own decimals; other decimal and integer fields use the shared number texts; every
    // other kind keeps the grid's default.
    const auto line = [](const products::CardField &f) {
        kzo::GridField line{.name = f.cardLine, .caption = f.caption, .field = f.column, .hint = f.cardHint};
        if (f.column == QLatin1String("product_name"))
            line.caption.clear(); // the field's name shows
        if (f.column == products::PriceColumn) {
            line.kind = kzo::GridField::Decimal;
            line.decimals = f.decimals;
            line.format = euro;
        } else if (f.kind == products::FieldKind::Decimal) {
            line.kind = kzo::GridField::Decimal;
            line.format = [](const QVariant &v) { return kzo::db::decimalText(v); };
        } else if (f.kind == products::FieldKind::Integer) {
            line.kind = kzo::GridField::Integer;
            line.format = [](const QVariant &v) { return kzo::db::wholeNumberText(v); };
        }
        return line;
    };
    QList<Column> columns;
    // Every field placed on the card adds its column to `columns`, so the card model can find each
    // one by name.
    for (int i = 0; i < fields.size(); ++i) {
        const products::CardField &f = fields.at(i);
        columns.append(Column{f.column, f.column});
        // product_length and the two fields after it in the list share one LxWxH line, but only
        // when two fields do follow it. The index then skips those two so they are not added
        // again.
        if (f.column == QLatin1String("product_length") && i + 2 < fields.size()) {
            ContentGrid->addRow(QStringLiteral("ContentLWH"), QStringLiteral("LxWxH"),
                                {line(f), line(fields.at(i + 1)), line(fields.at(i + 2))});
            columns.append(Column{fields.at(i + 1).column, fields.at(i + 1).column});
            columns.append(Column{fields.at(i + 2).column, fields.at(i + 2).column});
            i += 2;
            continue;
        }
        ContentGrid->addRow(line(f));
        // Free and admin fields are added hidden.
        if (products::isFreeField(f) || products::isAdminField(f))
            ContentGrid->setLineVisible(f.cardLine, false);
    }
    ContentGrid->setReadOnly(true);
    // The card shows one row of the SKU's rows; every column by its own name.
    auto *cardModel = new kzo::db::DatasetModel(m_skuRows, columns, this);
    // The card starts on no row (-1) until showCard picks one. The lambda resolves each field name
    // to its column in the card model.
    ContentGrid->setSource(cardModel, -1,
                           [cardModel](const QString &field) { return cardModel->columnOfField(field); });
    cxDBMemo1 = new QPlainTextEdit(Panel);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setFixedWidth(220);
    cxDBMemo1->setMinimumHeight(50);
    cxLabel2 = kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Short Description :"), Panel, cxDBMemo1);
    ImageEnDBView1 = new TPictureView(TPictureView::Fit, Panel);
    ImageEnDBView1->setObjectName(QStringLiteral("ImageEnDBView1"));
    ImageEnDBView1->setFixedSize(220, 150);
    ImageEnDBView1->setToolTip(QStringLiteral("Click for the large picture"));
    ImageEnDBView1->setCursor(Qt::PointingHandCursor);
    connect(ImageEnDBView1, &TPictureView::clicked, this, &TfrmProducts::ImageEnDBView1Click);
    cxLabel4 = kzo::namedLabel(QStringLiteral("cxLabel4"), QStringLiteral("Thumbnail"), Panel, ImageEnDBView1);
}

// The status per region.
void TfrmProducts::buildStatus()
{
    // The status per region is a view of the in-memory PublishedTable, which products::fillStatus
    // and loadStatus fill. Only Start and Ordered are marked for editing.
    m_statusModel = new StatusModel(
        m_data.PublishedTable,
        {Column{QStringLiteral("Created"), QStringLiteral("Created"), 95, false, Column::Date},
         Column{QStringLiteral("Published"), QStringLiteral("Check"), 75, false, Column::Check},
         Column{QStringLiteral("Region"), QStringLiteral("CountryName"), 134},
         Column{QStringLiteral("Stock"), QStringLiteral("Stock"), 80, false, Column::Integer},
         Column{QStringLiteral("Start"), QStringLiteral("startseason"), 80, true, Column::Date},
         Column{QStringLiteral("Ordered"), QStringLiteral("Ordered"), 80, true, Column::Integer},
         Column{QStringLiteral("Saldo to Receive"), QStringLiteral("SaldoToReceive"), 125, false, Column::Integer}},
        this);
    m_statusSort = new QSortFilterProxyModel(this);
    m_statusSort->setSourceModel(m_statusModel);
    // Sorted by region name, ignoring case. Clicks and edits therefore map proxy rows back to
    // PublishedTable rows.
    m_statusSort->setSortCaseSensitivity(Qt::CaseInsensitive);
    m_statusSort->sort(ColRegion, Qt::AscendingOrder);
    cxGrid1 = new QTableView(Panel);
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(m_statusSort);
    // No cell can be edited until GridViewCellClick switches season editing on.
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    cxGrid1->verticalHeader()->hide();
    kzo::applyGridStyles(cxGrid1);
    cxGrid1->setAccessibleName(QStringLiteral("Status per region"));
    for (int c = 0; c < m_statusModel->columns().size(); ++c)
        cxGrid1->setColumnWidth(c, m_statusModel->columns().at(c).width);
    // The season columns start hidden; Initialize shows them when the account's buttons allow it.
    for (int c : {ColStart, ColOrdered, ColSaldo})
        cxGrid1->setColumnHidden(c, true);
    // The view is the delegate's parent, which lets setModelData reach the view to reopen a
    // refused edit.
    cxGrid1->setItemDelegate(new SeasonDelegate(
        m_statusSort,
        [this](int column, const QString &typed, QVariant *value) { return seasonValue(column, typed, value); },
        [this](int row, int column, const QVariant &before) { seasonEdited(row, column, before); }, cxGrid1));
    // The row is mapped to PublishedTable's row. The column stays as it is, because the proxy
    // sorts rows only.
    connect(cxGrid1, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        GridViewCellClick(m_statusSort->mapToSource(index).row(), index.column());
    });
    cxLabel1 = kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Status per region"), Panel, cxGrid1);
}

// Creates the seven action buttons hidden and connects each one.
void TfrmProducts::buildButtons()
{
    btnNew = button("btnNew", QStringLiteral("New Product"), Panel);
    btnEdit = button("btnEdit", QStringLiteral("Edit"), Panel);
    btnChangeSKU = button("btnChangeSKU", QStringLiteral("Rename SKU"), Panel);
    btnReservations = button("btnReservations", QStringLiteral("Change Reservations"), Panel);
    btnNoLongerUsed = button("btnNoLongerUsed", QStringLiteral("Show InActive Products"), Panel);
    btnDeActivate = button("btnDeActivate", QStringLiteral("Deactivate Product"), Panel);
    btnUpdateCalc = button("btnUpdateCalc", QStringLiteral("Recalculate"), Panel);
    connect(btnNew, &QPushButton::clicked, this, &TfrmProducts::btnNewClick);
    connect(btnEdit, &QPushButton::clicked, this, &TfrmProducts::btnEditClick);
    connect(btnChangeSKU, &QPushButton::clicked, this, &TfrmProducts::btnChangeSKUClick);
    connect(btnReservations, &QPushButton::clicked, this, &TfrmProducts::btnReservationsClick);
    connect(btnNoLongerUsed, &QPushButton::clicked, this, &TfrmProducts::btnNoLongerUsedClick);
    connect(btnDeActivate, &QPushButton::clicked, this, &TfrmProducts::btnDeActivateClick);
    connect(btnUpdateCalc, &QPushButton::clicked, this, &TfrmProducts::btnUpdateCalcClick);
    // Every action button waits for Initialize.
    for (kzo::ThemedButton *b :
         {btnNew, btnEdit, btnChangeSKU, btnReservations, btnNoLongerUsed, btnDeActivate, btnUpdateCalc})
        b->hide();
}

// The list takes two parts of the width and the right side three. On the right, the card takes
// three parts of the height and the status grid two. Recalculate sits in the status heading rather
// than the bottom row.
void TfrmProducts::arrange()
{
    auto *searchRow = new QHBoxLayout;
    searchRow->addWidget(cxLabel5);
    searchRow->addWidget(SearchEdit, 1);
    auto *moveRow = new QHBoxLayout;
    moveRow->addWidget(Previous);
    moveRow->addWidget(Next);
    moveRow->addStretch(1);
    auto *listColumn = new QVBoxLayout;
    listColumn->addLayout(searchRow);
    listColumn->addWidget(ProductView, 1);
    listColumn->addLayout(moveRow);

    // Left the list; right the card with its description and thumbnail
    // above the status per region.
    auto *side = new QVBoxLayout;
    side->addWidget(cxLabel4);
    side->addWidget(ImageEnDBView1);
    side->addWidget(cxLabel2);
    side->addWidget(cxDBMemo1, 1);
    auto *card = new QHBoxLayout;
    card->addWidget(ContentGrid, 1);
    card->addLayout(side);

    auto *statusHead = new QHBoxLayout;
    statusHead->addWidget(cxLabel1);
    statusHead->addStretch(1);
    statusHead->addWidget(btnUpdateCalc);
    auto *right = new QVBoxLayout;
    right->addLayout(card, 3);
    right->addLayout(statusHead);
    right->addWidget(cxGrid1, 2);

    auto *top = new QHBoxLayout;
    top->addLayout(listColumn, 2);
    top->addLayout(right, 3);
    contentLayout()->setContentsMargins(8, 8, 8, 4);
    contentLayout()->addLayout(top, 1);

    // The six buttons go in front of the items the frame's bottom row already holds, in this
    // order.
    int at = 0;
    for (kzo::ThemedButton *b : {btnNew, btnEdit, btnChangeSKU, btnReservations, btnNoLongerUsed, btnDeActivate})
        bottomRow()->insertWidget(at++, b);
}

TfrmProducts::~TfrmProducts()
{
    // The shared list outlives the screen: it must not call back into it.
    disconnect(m_data.dbMiniProduct, nullptr, this, nullptr);
}

// Takes the account, the buttons its role and edition allow, and the region filter, and sets what
// is visible from them. It then reads the regions and the list in one exchange and the first SKU's
// card in the next.
void TfrmProducts::Initialize()
{
    m_account = products::accountOf(m_session);
    const QString edition = m_session.edition();
    m_buttons = products::buttonsFor(m_account.role, edition);
    m_regionFilter = reports::accountRegions(m_session).filter;

    // Season figures in the Brolto shop.
    for (int c : {ColStart, ColOrdered, ColSaldo})
        cxGrid1->setColumnHidden(c, !m_buttons.seasonColumns);

    captionFreeFields(m_data, ContentGrid, QStringLiteral("ContentVrijVeld"), QStringLiteral("ContentAdminVeld"));

    btnNoLongerUsed->setVisible(m_buttons.showInactive);
    btnDeActivate->setVisible(m_buttons.showInactive);
    btnEdit->setVisible(m_buttons.edit);
    btnReservations->setVisible(m_buttons.edit);
    btnChangeSKU->setVisible(m_buttons.rename);
    btnUpdateCalc->setVisible(m_buttons.recalculate);
    btnNew->setVisible(m_buttons.newProduct);

    const kzo::TTheme &t = kzo::theme();
    for (kzo::ThemedButton *b : {btnSluiten, btnNew, Previous, Next, btnEdit, btnReservations, btnNoLongerUsed,
                                 btnDeActivate, btnChangeSKU, btnUpdateCalc})
        kzo::themeButton(b, t);
    for (QLabel *l : {cxLabel1, cxLabel2, cxLabel4, cxLabel5})
        kzo::setFontFamily(l, t.ShopFont);

    guardDb(this, [&] {
        // The screen starts in active mode whatever an earlier tab left.
        m_inactive = false;
        m_data.dbMiniProduct->setParam(QStringLiteral("active"), true);
        // The regions, the shared region list (when it is narrowed to the
        // user's regions) and the SKU list in one exchange; the first SKU's
        // card in the next.
        Query *list = m_data.dbMiniProduct;
        const QString listFilter =
            products::initialListCondition(m_account, edition, m_session.region(), m_regionFilter);
        QStringList reads{reports::regionsStatement(m_regionFilter), list->openingStatement(listFilter)};
        Query *countries = m_data.dbCountry;
        // The country list is read again only when it is open under another filter; a closed one
        // is left closed.
        if (countries->isOpen() && countries->filterSQL().trimmed() != m_regionFilter.trimmed())
            reads << countries->openingStatement(m_regionFilter);
        const kzo::db::Prefetched held(*m_data.MyConnection, reads);
        // Region names elsewhere follow the user's regions, as the region list did.
        countries->setFilterSQL(m_regionFilter);
        m_regions = products::readRegions(*m_data.MyConnection, m_regionFilter);
        products::fillStatus(*m_data.PublishedTable, m_regions);
        {
            // Read once, also when an earlier tab left its search on the list.
            const QScopedValueRollback quiet(m_quiet, true);
            list->readWith(listFilter);
            list->first();
        }
        UpdateSaldo();
    });
}

void TfrmProducts::ConnectionRestored()
{
    // The SKU list with the search as it stands, on the same SKU; the
    // regions when they could not be read; then the focused SKU's card and
    // status per region.
    {
        const QScopedValueRollback quiet(m_quiet, true);
        Query::openClosed({m_data.dbMiniProduct});
    }
    // An empty region list is read again, together with the status rows built from it.
    if (m_regions.isEmpty()) {
        m_regions = products::readRegions(*m_data.MyConnection, m_regionFilter);
        products::fillStatus(*m_data.PublishedTable, m_regions);
    }
    UpdateSaldo();
}

// ---- The list

void TfrmProducts::SearchEditPropertiesChange()
{
    // Every change restarts the timer, so typing "abc" quickly gives a single search.
    Timer1->start(); // the list follows 300 ms after the last change
}

// Builds the list condition from the search text, the account, the edition, the session's region,
// the region filter and the show-all right. Setting it reads the list quietly.
void TfrmProducts::Timer1Timer()
{
    Timer1->stop();
    guardDb(this, [&] {
        Query &list = *m_data.dbMiniProduct;
        const QString before = list.filterSQL();
        {
            // The list moves while it is read again: the card is read once, for the SKU it rests on.
            const QScopedValueRollback quiet(m_quiet, true);
            list.setFilterSQL(products::searchListCondition(*m_data.MyConnection, m_account, m_session.edition(),
                                                            m_session.region(), m_regionFilter,
                                                            m_buttons.showAllProducts, SearchEdit->text()));
        }
        // The card is read again only when the condition text changed. A new search text that
        // gives the same condition keeps the card as it is.
        if (list.filterSQL() != before)
            UpdateSaldo();
    });
}

// Runs a pending search at once, so the action that follows sees the list as the search field
// shows it.
void TfrmProducts::applySearchNow()
{
    if (Timer1->isActive())
        Timer1Timer();
}

void TfrmProducts::NextClick()
{
    // Moving the list's row reaches ProductViewFocusedRecordChanged, which reads the new card;
    // Previous works the same way.
    m_data.dbMiniProduct->next();
}

void TfrmProducts::PreviousClick()
{
    m_data.dbMiniProduct->prior();
}

void TfrmProducts::ProductViewFocusedRecordChanged()
{
    if (m_quiet)
        return;
    guardDb(this, [&] { UpdateSaldo(); });
}

// Reads the list again under the condition it has now.
bool TfrmProducts::moveListTo(const QString &sku)
{
    return moveListTo(sku, m_data.dbMiniProduct->filterSQL());
}

// Reads the list under `listFilter` and puts it on `sku`, all quietly. The card is then read once
// for wherever the list rests. The result is whether the SKU was found; when it was not, the list
// stays where locate left it.
bool TfrmProducts::moveListTo(const QString &sku, const QString &listFilter)
{
    Query *list = m_data.dbMiniProduct;
    bool found = false;
    {
        const QScopedValueRollback quiet(m_quiet, true);
        list->readWith(listFilter);
        found = list->locate(Sku, sku);
    }
    UpdateSaldo();
    return found;
}

// ---- The focused SKU

void TfrmProducts::UpdateSaldo()
{
    const Query *list = m_data.dbMiniProduct;
    // With the list closed or on no row, the SKU is empty, and the rows and pictures are read for
    // an empty SKU.
    m_sku = list->isOpen() && list->recNo() >= 0 ? list->asString(Sku) : QString();
    m_skuRows->setParam(QStringLiteral("sku"), m_sku);
    Query *pictures = m_data.dbPictures;
    pictures->setParam(QStringLiteral("sku"), m_sku);
    // The SKU's rows and its pictures in one exchange.
    const kzo::db::Prefetched held(*m_data.MyConnection, {m_skuRows->openingStatement(), pictures->openingStatement()});
    // An open query is refreshed and a closed one opened, both after the prefetch.
    if (m_skuRows->isOpen())
        m_skuRows->refresh();
    else
        m_skuRows->open();
    if (pictures->isOpen())
        pictures->refresh();
    else
        pictures->open();
    // The status is loaded only while PublishedTable is open.
    if (m_data.PublishedTable->isOpen())
        products::loadStatus(*m_data.MyConnection, *m_data.PublishedTable, *m_skuRows);
    showCard();
}

// Reads only the SKU's rows and status again and shows the card. Unlike UpdateSaldo, it keeps
// m_sku and the pictures and fetches nothing ahead.
void TfrmProducts::PublishedRefresh()
{
    m_skuRows->refresh();
    products::loadStatus(*m_data.MyConnection, *m_data.PublishedTable, *m_skuRows);
    showCard();
}

void TfrmProducts::showCard()
{
    // One region's row: the first of the list's mode, else the first.
    int row = -1;
    const int activeCol = m_skuRows->fieldIndex(QStringLiteral("active"));
    // The first row whose active flag matches the mode. For example, in active mode with flags 0,
    // 1, 1, row 1 is shown. If every row is inactive, row 0 is shown; with no rows the card shows
    // no row and the description is empty.
    for (int r = 0; r < m_skuRows->recordCount() && row < 0; ++r)
        if ((Dataset::toInt(m_skuRows->valueAt(r, activeCol)) != 0) != m_inactive)
            row = r;
    if (row < 0 && m_skuRows->recordCount() > 0)
        row = 0;
    if (row >= 0)
        m_skuRows->setRecNo(row);
    ContentGrid->setSourceRow(row);
    cxDBMemo1->setPlainText(row >= 0 ? m_skuRows->asString(QStringLiteral("product_s_desc")) : QString());
    const Query *pictures = m_data.dbPictures;
    // The thumbnail shows the pictures query's current picture, or is cleared when it has no
    // current row.
    if (pictures->recNo() >= 0)
        ImageEnDBView1->setPictureData(pictures->asBytes(QStringLiteral("picture")));
    else
        ImageEnDBView1->clear();
}

void TfrmProducts::ImageEnDBView1Click()
{
    // Nothing opens while no SKU is focused.
    if (!m_sku.isEmpty())
        kzo::showLargePicture(this, m_data, m_sku);
}

// ---- Status per region

void TfrmProducts::GridViewCellClick(int row, int column)
{
    qCDebug(lcStatusTrace) << "1";
    kzo::db::MemTable &status = *m_data.PublishedTable;
    // `row` is a PublishedTable row, so a row outside its records is ignored.
    if (row < 0 || row >= status.recordCount())
        return;
    // Publishing needs the edit right, a click on the Published column and a focused SKU.
    if (m_buttons.edit && column == ColCheck && !m_sku.isEmpty()) {
        qCDebug(lcStatusTrace) << "2";
        status.setRecNo(row);
        const bool published = status.asBool(QStringLiteral("Check"));
        // A non-null Created value means the product already has a row in that region.
        const bool exists = !status.isNull(QStringLiteral("Created"));
        const int region = int(status.asInt(QStringLiteral("CountryID")));
        const QString name = status.asString(QStringLiteral("CountryName"));
        const bool yes = AskYesNo(this, products::Text::publishQuestion(published, exists, name), true);
        std::optional<products::CreateOutcome> outcome;
        guardDb(this, [&] {
            // An existing region row has its published flag flipped on that row's product_id; a
            // region with no row among the SKU's rows changes nothing. Without an existing row, a
            // yes creates the product in the region from the current row's product_id.
            if (yes && exists) {
                qCDebug(lcStatusTrace) << "CountryID" << region;
                const int at = products::rowOfRegion(*m_skuRows, region);
                if (at >= 0)
                    products::setPublished(*m_data.MyConnection,
                                           int(Dataset::toInt(m_skuRows->valueAt(
                                               at, m_skuRows->fieldIndex(QStringLiteral("product_id"))))),
                                           !published);
            } else if (yes && m_skuRows->recNo() >= 0) {
                const int source = int(m_skuRows->asInt(QStringLiteral("product_id")));
                qCDebug(lcStatusTrace) << "Publish";
                qCDebug(lcStatusTrace) << "Bestaat al Country" << region;
                outcome = products::createInRegion(*m_data.MyConnection, source, region);
            }
        });
        // Both refusals show their message and return, which skips the refresh and the
        // season-editing switch.
        if (outcome == products::CreateOutcome::AlreadyThere) {
            ShowMessageDialog(this, products::Text::CreatedElsewhere);
            return;
        }
        if (outcome == products::CreateOutcome::NoCategory) {
            ShowMessageDialog(this, products::Text::noCategory(name));
            return;
        }
        // The status is read again after every answer, including no.
        guardDb(this, [&] { PublishedRefresh(); });
    }
    // Season editing is switched on once, when switchesSeasonEditing allows it for this click.
    // From then on single cells are selected, and double click, a click on a selected cell or the
    // edit key opens the delegate.
    if (!m_seasonEditing && products::switchesSeasonEditing(m_account.role, m_buttons.edit, column == ColStart)) {
        m_seasonEditing = true;
        cxGrid1->setSelectionBehavior(QAbstractItemView::SelectItems);
        cxGrid1->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                                 | QAbstractItemView::EditKeyPressed);
    }
    qCDebug(lcStatusTrace) << "Exit Click";
}

// Turns typed text into the value to store, or refuses it. Empty text stores a null, which clears
// the figure. Start must parse as a date, with a message otherwise. Ordered is checked by the
// database layer as a number that is not negative; when that check fails inside guardDb, the
// typing is refused.
bool TfrmProducts::seasonValue(int column, const QString &typed, QVariant *value)
{
    *value = QVariant();
    if (typed.isEmpty())
        return true; // none
    if (column == ColStart) {
        const QDate date = products::seasonDate(typed);
        if (!date.isValid())
            ShowMessageDialog(this, products::Text::notADate(QStringLiteral("Start"), typed));
        else
            *value = date;
        return date.isValid();
    }
    if (!guardDb(this, [&] {
            kzo::db::checkNumber(*m_data.MyConnection, QStringLiteral("jos_vm_product"), QStringLiteral("ordered"),
                                 typed, QStringLiteral("Ordered"), kzo::db::Sign::NotNegative);
        }))
        return false;
    *value = kzo::db::numberText(typed).toLongLong();
    return true;
}

// Stores the figure just written into PublishedTable's row for its region and SKU, giving `before`
// so storeSeasonFigure can refuse a value changed meanwhile. After storing, the status is read
// again either way.
void TfrmProducts::seasonEdited(int row, int column, const QVariant &before)
{
    kzo::db::MemTable &status = *m_data.PublishedTable;
    // A row outside the table, or no focused SKU, stores nothing.
    if (row < 0 || row >= status.recordCount() || m_sku.isEmpty())
        return;
    status.setRecNo(row);
    const bool start = column == ColStart;
    const QString caption = start ? QStringLiteral("Start") : QStringLiteral("Ordered");
    const QString regionName = status.asString(QStringLiteral("CountryName"));
    bool stored = true;
    guardDb(this, [&] {
        // Only the figure typed, and only over what the cell showed: a
        // change another program stored meanwhile is not overwritten unseen.
        stored = products::storeSeasonFigure(
            *m_data.MyConnection, int(status.asInt(QStringLiteral("CountryID"))), m_sku,
            start ? QStringLiteral("startseason") : QStringLiteral("ordered"), before,
            status.value(start ? QStringLiteral("startseason") : QStringLiteral("Ordered")));
        // The quantity still to receive follows the stored figures.
        PublishedRefresh();
    });
    if (!stored) {
        // The refresh may sort the rows anew, so the source row is mapped again to find the cell
        // that now shows the stored value.
        const int at = m_statusSort->mapFromSource(m_statusModel->index(row, column)).row();
        ShowMessageDialog(this,
                          products::Text::seasonChangedMeanwhile(caption, regionName,
                                                                 m_statusSort->index(at, column).data().toString()));
    }
}

void TfrmProducts::btnUpdateCalcClick()
{
    // Recalculating means reading the focused SKU's rows, pictures and status again.
    guardDb(this, [&] { UpdateSaldo(); });
}

// ---- Buttons

void TfrmProducts::btnNoLongerUsedClick()
{
    // Switches between the active and inactive lists. The list's active parameter follows the
    // mode, and showCard picks rows by it.
    m_inactive = !m_inactive;
    btnNoLongerUsed->setText(m_inactive ? QStringLiteral("Show Active Products")
                                        : QStringLiteral("Show InActive Products"));
    btnDeActivate->setText(m_inactive ? QStringLiteral("Activate Product") : QStringLiteral("DeActivate Product"));
    guardDb(this, [&] {
        {
            const QScopedValueRollback quiet(m_quiet, true);
            m_data.dbMiniProduct->setParam(QStringLiteral("active"), !m_inactive);
            m_data.dbMiniProduct->refresh();
        }
        UpdateSaldo();
    });
}

void TfrmProducts::btnDeActivateClick()
{
    // Works only with a focused SKU and exactly one selected row in the list.
    if (m_sku.isEmpty() || ProductView->selectionModel()->selectedRows().size() != 1) {
        kzo::plainMessage(this, products::Text::SelectOne);
        return;
    }
    guardDb(this, [&] {
        // m_inactive doubles as the new active state. In the inactive list the button activates
        // the product (true); in the active list it deactivates it. Either way the SKU then leaves
        // the list being shown.
        products::setActive(m_data, m_sku, m_inactive);
        {
            const QScopedValueRollback quiet(m_quiet, true);
            m_data.dbMiniProduct->refresh();
        }
        UpdateSaldo();
    });
}

// Returns the statements that read the list under `listFilter`, and the SKU's rows and pictures
// for `sku`. The rows and pictures queries keep their own sku parameters: for example, with m_sku
// "A" and `sku` "B", the statements are built for B and the parameters go back to A.
QStringList TfrmProducts::readsOf(const QString &sku, const QString &listFilter)
{
    const auto withSku = [&sku](kzo::db::Query *q) {
        const QVariant was = q->param(QStringLiteral("sku"));
        q->setParam(QStringLiteral("sku"), sku);
        const QString statement = q->openingStatement();
        q->setParam(QStringLiteral("sku"), was);
        return statement;
    };
    return {m_data.dbMiniProduct->openingStatement(listFilter), withSku(m_skuRows), withSku(m_data.dbPictures)};
}

void TfrmProducts::btnNewClick()
{
    // Clearing the field starts the search timer, and applySearchNow runs it at once, so the new
    // product is looked for in the list without a search.
    SearchEdit->clear();
    applySearchNow();
    kzo::db::Connection &c = *m_data.MyConnection;
    // The creation's commit carries the list, the new SKU's rows and
    // picture and the card the edit dialog shows; the card's save carries
    // the list and the rows again.
    const kzo::db::HeldForAction action(c);
    std::optional<products::NewProduct> created;
    const QString listFilter = m_data.dbMiniProduct->filterSQL();
    guardDb(this, [&] {
        created = NewProduct(this, m_data, m_session, m_regions, [&](const QString &sku) {
            return readsOf(sku, listFilter) + products::cardStatements(c, sku);
        });
        // The list is put on the new SKU before the edit dialog opens, and again after it closes.
        if (created)
            moveListTo(created->sku);
    });
    if (!created)
        return;
    EditProduct(this, m_data, created->sku, &*created, true, readsOf(created->sku, m_data.dbMiniProduct->filterSQL()));
    guardDb(this, [&] { moveListTo(created->sku); });
}

void TfrmProducts::btnEditClick()
{
    if (m_sku.isEmpty())
        return;
    // A copy is taken because m_sku can change while the dialog is open.
    const QString sku = m_sku;
    // The list and the card read again with the save's commit.
    const kzo::db::HeldForAction action(*m_data.MyConnection);
    const bool saved =
        EditProduct(this, m_data, sku, nullptr, !m_inactive, readsOf(sku, m_data.dbMiniProduct->filterSQL()));
    guardDb(this, [&] {
        if (saved)
            moveListTo(sku);
        else
            UpdateSaldo(); // a picture loaded meanwhile
    });
}

void TfrmProducts::btnChangeSKUClick()
{
    if (m_sku.isEmpty())
        return;
    // The list without the search, and the renamed SKU's rows with the
    // quantities to receive of its rows whose season has started (the same
    // product rows under the new SKU), read with the rename's commit.
    const QString listFilter = m_session.region() != 0 ? m_regionFilter : QString();
    const kzo::db::HeldForAction action(*m_data.MyConnection);
    const QString renamed = RenameSKU(this, m_data, m_session, m_sku, [&](const renamesku::Request &r) {
        // A rename for all regions asks for every started row (region 0); otherwise only the
        // request's region.
        const QList<int> started =
            products::seasonStartedRows(*m_data.PublishedTable, *m_skuRows, r.allRegions ? 0 : r.region);
        return readsOf(r.typed, listFilter) + products::saldoStatements(started);
    });
    // An empty result means nothing was renamed, and the list stays as it is.
    if (renamed.isEmpty())
        return;
    // Cleared with its signals (the field's clear button hides with them);
    // the search they start is dropped: the list is read below.
    SearchEdit->clear();
    Timer1->stop();
    guardDb(this, [&] { moveListTo(renamed, listFilter); });
}

void TfrmProducts::btnReservationsClick()
{
    if (m_sku.isEmpty())
        return;
    // The SKU's rows read again with the save's commit.
    const kzo::db::HeldForAction action(*m_data.MyConnection);
    // Only the SKU's rows go with the save; afterwards the rows and status are read again.
    EditReservations(this, m_data, m_session, m_sku, {m_skuRows->openingStatement()});
    guardDb(this, [&] { PublishedRefresh(); });
}

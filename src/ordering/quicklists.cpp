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

QString QuickListText::deleteItem(const QString &sku)
{
    return QStringLiteral("Are you sure you want to delete ") + sku + QStringLiteral(" from this Quicklist ?");
}

namespace {

constexpr int DescriptionLength = 100; // jos_kzo_quicklists.description

// The user's list other than `exceptId` whose stored description is exactly `trimmed`.
bool descriptionInUse(const Dataset &lists, const QString &trimmed, const QVariant &exceptId)
{
    if (!lists.isOpen())
        return false;
    const int descCol = lists.fieldIndex(QStringLiteral("description"));
    const int idCol = lists.fieldIndex(QStringLiteral("id"));
    if (descCol < 0)
        return false;
    const bool except = exceptId.isValid() && !exceptId.isNull();
    for (int r = 0; r < lists.recordCount(); ++r) {
        if (except && idCol >= 0 && Dataset::toInt(lists.valueAt(r, idCol)) == Dataset::toInt(exceptId))
            continue;
        if (Dataset::toText(lists.valueAt(r, descCol)) == trimmed)
            return true;
    }
    return false;
}

// The same test against the stored rows (another copy of the program may
// have added a list since the datasets were read). Compared byte for byte,
// so letter case and blanks count as in the test above.
bool descriptionTakenInDatabase(Connection &c, qint64 user, const QString &trimmed, qint64 exceptId)
{
    QSqlQuery q = c.exec(QStringLiteral("SELECT COUNT(*) FROM jos_kzo_quicklists WHERE user_id = %1 "
                                        "AND BINARY description = BINARY %2 AND id <> %3")
                             .arg(QString::number(user), c.quote(trimmed), QString::number(exceptId)));
    return q.next() && q.value(0).toLongLong() > 0;
}

void runCommand(TMainData &data, const QString &line)
{
    data.MySQLCMD->clearSQL();
    data.MySQLCMD->addSQL(line);
    data.MySQLCMD->execute();
}

// After a failed write: the datasets show what the database holds again.
void refreshQuietly(TMainData &data, int user, bool cart)
{
    try {
        refreshQuickLists(data, user);
        if (cart && data.dbShoppingCart->isOpen())
            data.dbShoppingCart->refresh();
    } catch (const DbError &) {
        // The original failure is the one to report.
    }
}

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
        if (index.isValid() && role == Qt::TextAlignmentRole && columns().at(index.column()).kind == Column::Integer)
            return int(Qt::AlignCenter);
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
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QWidget *w = option.widget;
        QStyle *style = w ? w->style() : nullptr;
        if (style)
            style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, w);
        opt.rect.setHeight(option.rect.height() / 2);
        QStyledItemDelegate::paint(painter, opt, index);
    }
};

} // namespace

// ---- Logic

void openQuickLists(TMainData &data, int user)
{
    Query *lists = data.dbQuickLists;
    if (!lists->isOpen()) {
        lists->setParam(QStringLiteral("user"), user);
        lists->open();
    }
    // The items follow the current list; without a list there is nothing to read.
    if (!data.dbQuickListItems->isOpen() && !lists->isEmpty())
        data.dbQuickListItems->open();
}

void refreshQuickLists(TMainData &data, int user)
{
    if (!data.dbQuickLists->isOpen()) {
        openQuickLists(data, user);
        return;
    }
    data.dbQuickLists->refresh();
    // The list may have kept its key, so the detail would not move by itself.
    if (data.dbQuickListItems->isOpen() || !data.dbQuickLists->isEmpty())
        data.dbQuickListItems->refresh();
}

QString quickListDescriptionProblem(const Dataset &lists, const QString &typed, const QVariant &exceptId)
{
    const QString trimmed = typed.trimmed();
    if (trimmed.isEmpty())
        return QuickListText::FillInDescription;
    if (descriptionInUse(lists, trimmed, exceptId))
        return QuickListText::DescriptionExists;
    return QString();
}

int saveCartToQuickList(TMainData &data, int user, const QString &description, bool permanent, QuickListSave mode)
{
    Connection &c = *data.MyConnection;
    Query *cart = data.dbShoppingCart;
    if (!cart->isOpen()) {
        cart->setParam(QStringLiteral("user"), user);
        cart->open();
    }
    openQuickLists(data, user);
    const QString problem = quickListDescriptionProblem(*data.dbQuickLists, description);
    if (!problem.isEmpty())
        throw DbError(problem);
    kzo::db::checkText(c, QStringLiteral("jos_kzo_quicklists"), QStringLiteral("description"), description,
                       QStringLiteral("Description"));

    const bool move = mode == QuickListSave::Move;
    const bool withQuantities = mode != QuickListSave::WithoutQuantities;
    qint64 listId = 0;
    // Where the tables keep each statement: a failure deletes the new list
    // again, and puts back cart lines a move had emptied.
    QList<cart::StoredLine> cartBefore;
    if (move && !c.schema().transactional({QStringLiteral("jos_kzo_shoppingcart")}))
        cartBefore = cart::readLines(c, user);
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_quicklists"), QStringLiteral("jos_kzo_quicklists_items"),
                   QStringLiteral("jos_kzo_shoppingcart")};
    undo.undo = [&] {
        cart::restoreLines(c, user, cartBefore);
        if (listId <= 0)
            return;
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists WHERE id = %1").arg(listId));
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists_items WHERE id = %1").arg(listId));
    };
    undo.whatIsLeft = [&] {
        return QStringLiteral("The quick list \"%1\" may have been saved in part.").arg(description);
    };
    try {
        kzo::db::writeAllOrNothing(c, undo, [&] {
            if (descriptionTakenInDatabase(c, user, description.trimmed(), 0))
                throw DbError(QuickListText::DescriptionExists);
            QSqlQuery insert = c.exec(QStringLiteral("INSERT INTO jos_kzo_quicklists (user_id, description, permanent) "
                                                     "VALUES (%1, %2, %3)")
                                          .arg(QString::number(user), c.quote(description),
                                               permanent ? QStringLiteral("'Y'") : QStringLiteral("'N'")));
            listId = insert.lastInsertId().toLongLong();
            if (listId <= 0)
                throw DbError(QStringLiteral("The new quick list could not be read back."));

            const int skuCol = cart->fieldIndex(QStringLiteral("sku"));
            const int descCol = cart->fieldIndex(QStringLiteral("description"));
            const int qtyCol = cart->fieldIndex(QStringLiteral("quantity"));
            // Every line in one statement; the texts substituted in one pass, so
            // a marker such as "%1" in a description stays text.
            QStringList rows;
            for (int r = 0; r < cart->recordCount(); ++r) {
                const qint64 quantity = withQuantities ? Dataset::toInt(cart->valueAt(r, qtyCol)) : 0;
                rows << QStringLiteral("(%1, %2, %3, %4, %5)")
                            .arg(QString::number(listId), QString::number(r + 1),
                                 c.literal(Dataset::toText(cart->valueAt(r, skuCol))),
                                 c.literal(cart->valueAt(r, descCol)), QString::number(quantity));
            }
            if (!rows.isEmpty())
                c.exec(QStringLiteral(
                           "INSERT INTO jos_kzo_quicklists_items (id, line, sku, description, quantity) VALUES ")
                       + rows.join(QStringLiteral(", ")));
            if (move)
                cart::emptyCart(c, user);
        });
    } catch (...) {
        refreshQuietly(data, user, move);
        throw;
    }

    data.dbQuickLists->refresh();
    data.dbQuickLists->locate(QStringLiteral("id"), listId);
    data.dbQuickListItems->refresh();
    if (move)
        cart->refresh();
    cart->first();
    return int(listId);
}

namespace {

// Writes the quantities of list `id`'s items into userselection, for the
// SKUs that have a card in the region (published there), in one statement.
// Where a SKU is listed twice its last line counts.
void writeListQuantities(Connection &c, qint64 id, int region)
{
    c.execute(QStringLiteral("UPDATE userselection SET quantity = coalesce((select i.quantity from "
                             "jos_kzo_quicklists_items i where i.id = %1 and i.sku = userselection.sku "
                             "order by i.line desc limit 1), 0) "
                             "where sku in (select sku from jos_kzo_quicklists_items where id = %1) "
                             "and sku in (select product_sku from jos_vm_product where product_publish = 'Y' "
                             "and country_id = %2)")
                  .arg(id)
                  .arg(region));
}

// The items of the current list whose SKU has no card, as "SKU description",
// each SKU once, in list order. SKUs compare as the database does, without
// regard to letter case.
QStringList itemsWithoutCard(const Query &items, const Query &cards)
{
    QSet<QString> shown;
    const int cardSku = cards.fieldIndex(QStringLiteral("product_sku"));
    for (int r = 0; r < cards.recordCount(); ++r)
        shown.insert(Dataset::toText(cards.valueAt(r, cardSku)).toCaseFolded());
    const int skuCol = items.fieldIndex(QStringLiteral("sku"));
    const int descCol = items.fieldIndex(QStringLiteral("description"));
    QStringList missing;
    for (int r = 0; r < items.recordCount(); ++r) {
        const QString sku = Dataset::toText(items.valueAt(r, skuCol));
        if (shown.contains(sku.toCaseFolded()))
            continue;
        shown.insert(sku.toCaseFolded());
        missing << (sku + QLatin1Char(' ') + Dataset::toText(items.valueAt(r, descCol))).trimmed();
    }
    return missing;
}

} // namespace

QString QuickListText::withoutCard(const QStringList &items)
{
    return QStringLiteral("These Quicklist items are not for sale in this region and are left out:\n")
        + items.join(QLatin1Char('\n'));
}

QuickListChoice loadQuickList(TMainData &data, int user, const QVariant &listId, int region, QStringList *withoutCard)
{
    openQuickLists(data, user);
    bool ok = false;
    const qint64 id = listId.isNull() ? 0 : listId.toLongLong(&ok);
    if (!ok || !data.dbQuickLists->locate(QStringLiteral("id"), id))
        return QuickListChoice::NotFound;

    Query *items = data.dbQuickListItems;
    items->refresh();
    if (items->isEmpty())
        return QuickListChoice::Empty;

    // The quantities first, so the cards are read once, with them.
    writeListQuantities(*data.MyConnection, id, region);
    Query *cards = data.dbCartSelection;
    cards->close();
    cards->setFilterSQL(QString());
    cards->setSQL(shop::quickListCardSql(region, int(id)));
    cards->open();
    // The cards are the rows the list's quantities were written to.
    const int skuCol = cards->fieldIndex(QStringLiteral("product_sku"));
    const int quantityCol = cards->fieldIndex(QStringLiteral("quantity"));
    for (int r = 0; r < cards->recordCount(); ++r)
        data.typedQuantities.set(Dataset::toText(cards->valueAt(r, skuCol)),
                                 Dataset::toInt(cards->valueAt(r, quantityCol)));
    if (withoutCard)
        *withoutCard = itemsWithoutCard(*items, *cards);
    return QuickListChoice::Loaded;
}

namespace {

// Deletes a list: its row first, then its items, in a transaction; where the
// tables keep each statement, a failure of the second puts the row back.
void deleteList(TMainData &data, qint64 id)
{
    Connection &c = *data.MyConnection;
    QSqlQuery q =
        c.exec(QStringLiteral("SELECT user_id, description, permanent FROM jos_kzo_quicklists WHERE id = %1").arg(id));
    if (!q.next())
        return;
    const QString restore = QStringLiteral("INSERT INTO jos_kzo_quicklists (id, user_id, description, permanent) "
                                           "VALUES (%1, %2, %3, %4)")
                                .arg(id)
                                .arg(q.value(0).toLongLong())
                                .arg(c.literal(q.value(1).toString()), c.literal(q.value(2).toString()));
    q.finish();
    bool rowDeleted = false;
    kzo::db::Compensation undo;
    undo.tables = {QStringLiteral("jos_kzo_quicklists"), QStringLiteral("jos_kzo_quicklists_items")};
    undo.undo = [&] {
        if (rowDeleted)
            c.exec(restore);
        rowDeleted = false;
    };
    undo.whatIsLeft = [&] { return QStringLiteral("The quick list %1 is deleted, its items may be left.").arg(id); };
    kzo::db::writeAllOrNothing(c, undo, [&] {
        c.exec(QStringLiteral("DELETE FROM jos_kzo_quicklists WHERE id = %1").arg(id));
        rowDeleted = true;
        runCommand(data, QStringLiteral("DELETE FROM jos_kzo_quicklists_items where id = ") + fmtInt(id, 3));
    });
}

} // namespace

bool deleteOneTimeQuickList(TMainData &data, int listId)
{
    Connection &c = *data.MyConnection;
    QSqlQuery q = c.exec(QStringLiteral("SELECT permanent FROM jos_kzo_quicklists WHERE id = %1").arg(listId));
    const bool oneTime = q.next() && q.value(0).toString() == QLatin1String("N");
    q.finish();
    if (oneTime)
        deleteList(data, listId);
    return oneTime;
}

void deleteQuickListItem(TMainData &data)
{
    Query *items = data.dbQuickListItems;
    if (!items->isOpen() || items->recNo() < 0)
        return;
    items->deleteRecord();
}

void deleteQuickList(TMainData &data, int user)
{
    Query *lists = data.dbQuickLists;
    if (!lists->isOpen() || lists->recNo() < 0)
        return;
    const qint64 id = lists->asInt(QStringLiteral("id"));
    try {
        deleteList(data, id);
    } catch (...) {
        refreshQuietly(data, user, false);
        throw;
    }
    refreshQuickLists(data, user);
}

void renameQuickList(TMainData &data, const QString &description)
{
    Query *lists = data.dbQuickLists;
    if (!lists->isOpen() || lists->recNo() < 0)
        return;
    // The name is taken as typed: unlike a new list's name it is not tested,
    // so an empty name or one that another list holds is stored too.
    lists->edit();
    lists->setValue(QStringLiteral("description"), description);
    try {
        lists->post();
    } catch (...) {
        lists->cancel();
        throw;
    }
}

// ---- Save / move dialog

TdlgMoveToQuickList::TdlgMoveToQuickList(TMainData &data, int user, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_user(user)
{
    setObjectName(QStringLiteral("dlgMoveToQuickList"));
    setFixedSize(371, 619);
    Panel = addPanel(this);
    Panel->setGradient(0xC0DCC0, 0x808080); // RGB 192, 220, 192 to 128, 128, 128

    cxLabel1 = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Save / Move Cart to Quicklist"), Panel);
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 21));

    cxGrid1 = readOnlyGrid(QStringLiteral("cxGrid1"), Panel);
    cxGrid1->setAccessibleName(QStringLiteral("Existing Quicklists"));
    const QList<Column> columns{{QStringLiteral("Existing Quicklists"), QStringLiteral("description"), 320}};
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

    connect(cxButton1, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton2Click);
    connect(cxButton4, &QPushButton::clicked, this, &TdlgMoveToQuickList::cxButton4Click);
    connect(cxButton3, &QPushButton::clicked, this, [this] { done(int(QuickListSave::Back)); });
    DescriptionEdit->setFocus();
}

bool TdlgMoveToQuickList::checkValidity()
{
    const QString problem = quickListDescriptionProblem(*m_data.dbQuickLists, DescriptionEdit->text());
    if (problem.isEmpty())
        return true;
    ShowMessageDialog(this, problem);
    return false;
}

void TdlgMoveToQuickList::save(QuickListSave mode)
{
    if (!checkValidity())
        return;
    try {
        saveCartToQuickList(m_data, m_user, DescriptionEdit->text(), cxCheckBox1->isChecked(), mode);
    } catch (const DbError &e) {
        // Refused: the dialog stays open with the name and choice as typed.
        ShowDbError(this, e, {{QStringLiteral("description"), QStringLiteral("Name quicklist")}});
        return;
    }
    done(int(mode));
}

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
    auto dlg = std::make_unique<TdlgMoveToQuickList>(data, user, owner);
    for (ThemedButton *b : {dlg->cxButton4, dlg->cxButton2, dlg->cxButton1, dlg->cxButton3})
        kzo::themeButton(b, t);
    kzo::themeFonts(dlg.get(), t);
    return dlg;
}

int ShowMoveToQuickListDialog(QWidget *owner, TMainData &data, int user)
{
    const int back = int(QuickListSave::Back);
    try {
        Query *cart = data.dbShoppingCart;
        if (!cart->isOpen()) {
            cart->setParam(QStringLiteral("user"), user);
            cart->open();
        }
        if (cart->isEmpty()) {
            ShowMessageDialog(owner, QuickListText::NothingInCart);
            return back;
        }
        openQuickLists(data, user);
        auto dlg = createMoveToQuickListDialog(owner, data, user);
        // The dialog saves on its buttons and closes only when the save took.
        const int result = kzo::answers::runDialog(dlg.get());
        if (result != int(QuickListSave::Move) && result != int(QuickListSave::WithoutQuantities)
            && result != int(QuickListSave::WithQuantities))
            return back;
        return result;
    } catch (const DbError &e) {
        ShowDbError(owner, e);
        return back;
    }
}

// ---- Description dialog

TdlgEditQuickListDescription::TdlgEditQuickListDescription(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgEditQuickListDescription"));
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
    return kzo::answers::runDialog(dlg.get()) == 1 ? dlg->description() : text;
}

// ---- Quick-list screen

TQuickListItemView::TQuickListItemView(QWidget *parent) : QTableView(parent)
{
    setItemDelegate(new UpperLineDelegate(this));
    verticalHeader()->setDefaultSectionSize(2 * fontMetrics().height() + 8);
}

void TQuickListItemView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    auto *m = qobject_cast<DatasetModel *>(model());
    const Dataset *ds = m ? m->dataset() : nullptr;
    if (!ds || m->columnCount() == 0)
        return;
    const int descCol = ds->fieldIndex(QStringLiteral("description"));
    if (descCol < 0)
        return;
    QPainter p(viewport());
    p.setFont(font());
    const int left = columnViewportPosition(0);
    const int right = columnViewportPosition(m->columnCount() - 1) + columnWidth(m->columnCount() - 1);
    const int first = std::max(0, rowAt(0));
    const int last = rowAt(viewport()->height()) < 0 ? m->rowCount() - 1 : rowAt(viewport()->height());
    for (int r = first; r <= last && r < m->rowCount(); ++r) {
        const int top = rowViewportPosition(r);
        const int h = rowHeight(r);
        const QRect line(left + 6, top + h / 2, right - left - 12, h - h / 2);
        const bool selected = selectionModel() && selectionModel()->isRowSelected(r, QModelIndex());
        p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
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
        for (QWidget *w : std::initializer_list<QWidget *>{cxLabel1, cxLabel2, btnSluiten}) {
            QFont f = w->font();
            f.setFamily(t.ShopFont);
            w->setFont(f);
        }
    }
    // Opened by the account set-up after the log-in; opened here when not.
    try {
        openQuickLists(m_data, m_session.userId());
    } catch (const DbError &e) {
        ShowDbError(this, e);
    }
}

void TfrmQuickLists::ConnectionRestored()
{
    Query::openClosed({m_data.dbQuickLists, m_data.dbQuickListItems});
}

void TfrmQuickLists::btnDeleteLinesClick()
{
    try {
        Query *items = m_data.dbQuickListItems;
        if (!items->isOpen() || items->recNo() < 0)
            return;
        const QString opties = m_session.userOptions();
        if (!optionChecked(opties, options::NoSingleItemWarning)
            && !AskYesNo(this, QuickListText::deleteItem(items->asString(QStringLiteral("sku"))), true))
            return;
        deleteQuickListItem(m_data);
    } catch (const DbError &e) {
        ShowDbError(this, e);
    }
}

void TfrmQuickLists::btnDeleteQuicklistClick()
{
    try {
        Query *lists = m_data.dbQuickLists;
        if (!lists->isOpen() || lists->recNo() < 0)
            return;
        if (!AskYesNo(this, QuickListText::DeleteList, true))
            return;
        deleteQuickList(m_data, m_session.userId());
    } catch (const DbError &e) {
        ShowDbError(this, e);
    }
}

void TfrmQuickLists::cxButton1Click()
{
    try {
        Query *lists = m_data.dbQuickLists;
        if (!lists->isOpen() || lists->recNo() < 0)
            return;
        const QString description = EditQuickListDescription(this, lists->asString(QStringLiteral("description")));
        renameQuickList(m_data, description);
    } catch (const DbError &e) {
        ShowDbError(this, e);
    }
}

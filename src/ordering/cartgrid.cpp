/*
 * Shows the cart in a table whose column 0 holds a persistent quantity editor (a line field with +
 * and − buttons) and whose rows are taller than their cells, so the description can be painted as
 * a preview strip under each row. The view opens an editor for each row whenever the model resets
 * or gains or loses rows, and pushes changed model values into open editors through the delegate.
 * Editors report button clicks and typed quantities as signals, which the view re-emits with the
 * row the editor is in at that moment. An event filter on each editor's parts makes the row being
 * focused or clicked the view's current row.
 */
#include "ordering/cartgrid.h"

#include "db/datasetmodel.h"
#include "ordering/shop.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QToolButton>

#include <algorithm>

using kzo::db::Dataset;

TCartQuantityEditor::TCartQuantityEditor(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("CartViewquantityEditor"));
    setAutoFillBackground(true);
    field = new QLineEdit(this);
    field->setObjectName(QStringLiteral("CartViewquantity"));
    field->setAccessibleName(QStringLiteral("Quantity"));
    field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // An optional minus and at most nine digits, so the text always fits an int; an empty text or
    // a lone "-" matches as well.
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?\\d{0,9}")), field));
    auto makeButton = [this](const char *name, const QString &text, const QString &hint, int index) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(text);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        // Tab focus only: clicking a button does not take the focus from the field.
        b->setFocusPolicy(Qt::TabFocus);
        b->setFixedWidth(20);
        // Index 0 is the plus button and 1 the minus button, as the calls below pass them.
        connect(b, &QToolButton::clicked, this, [this, index] { Q_EMIT buttonClicked(index); });
        return b;
    };
    btnPlus = makeButton("btnPlus", QStringLiteral("+"), QStringLiteral("Increase Quantity"), 0);
    btnMinus = makeButton("btnMinus", QStringLiteral("-"), QStringLiteral("Decrease Quantity"), 1);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // Wide enough for five digits plus 8 pixels.
    field->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    field->setTextMargins(0, 0, 0, 0);
    layout->addWidget(field, 1);
    layout->addWidget(btnPlus);
    layout->addWidget(btnMinus);
    // Focus given to the editor goes on to the field.
    setFocusProxy(field);
    // The view selects an opened editor's whole text; a field without the
    // focus shows its quantity plainly rather than highlighted.
    connect(field, &QLineEdit::selectionChanged, this, [this] {
        if (!field->hasFocus() && field->hasSelectedText())
            field->deselect();
    });
    connect(field, &QLineEdit::editingFinished, this, [this] {
        // Only text the user changed is reported, and the flag is cleared first, so Return
        // followed by a focus loss sends it once.
        if (field->isModified()) {
            field->setModified(false);
            Q_EMIT committed(field->text());
        }
    });
}

void TCartQuantityEditor::showQuantity(int quantity)
{
    // A model refresh does not overwrite a quantity being typed; after a commit the flag is off,
    // so the next refresh shows the stored value.
    if (!field->isModified())
        field->setText(QString::number(quantity));
}

void TCartQuantityEditor::filterKeys(QObject *filter)
{
    // Focus and presses on any of the three parts reach the view's eventFilter.
    for (QWidget *w : std::initializer_list<QWidget *>{field, btnPlus, btnMinus})
        w->installEventFilter(filter);
}

namespace {

// Paints each cell only in the top CellHeight of its row, leaving the strip below for
// TCartView::paintEvent, and gives only column 0 an editor.
class CartDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem opt = option;
        opt.rect.setHeight(TCartView::CellHeight);
        QStyledItemDelegate::paint(painter, opt, index);
    }
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override
    {
        if (index.column() != 0)
            return nullptr;
        return new TCartQuantityEditor(parent);
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        if (auto *e = qobject_cast<TCartQuantityEditor *>(editor)) {
            e->showQuantity(Dataset::toInt(index.data(Qt::EditRole)));
        }
    }
    // The editor never writes the model; typed text leaves through committed and the view's
    // quantityTyped signal.
    void setModelData(QWidget *, QAbstractItemModel *, const QModelIndex &) const override { }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &) const override
    {
        QRect r = option.rect;
        r.setHeight(TCartView::CellHeight);
        editor->setGeometry(r);
    }
};

} // namespace

TCartView::TCartView(QWidget *parent) : QTableView(parent)
{
    setObjectName(QStringLiteral("CartView"));
    setItemDelegate(new CartDelegate(this));
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view opens no editors on its own; openEditors keeps one open on every row instead.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Each row is a cell plus the description strip painted below it.
    verticalHeader()->setDefaultSectionSize(CellHeight + PreviewHeight);
    horizontalHeader()->setSectionsMovable(false);
    horizontalHeader()->setMinimumSectionSize(30);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("Shopping cart"));
}

void TCartView::setCartModel(kzo::db::DatasetModel *model)
{
    m_model = model;
    setModel(model);
    connect(model, &QAbstractItemModel::modelReset, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::rowsInserted, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::rowsRemoved, this, &TCartView::openEditors);
    connect(model, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &tl, const QModelIndex &br) {
        // Rows with an open editor get their shown quantity refreshed, subject to showQuantity's
        // rule for an edit in progress.
        for (int r = tl.row(); r <= br.row(); ++r) {
            if (QWidget *e = indexWidget(m_model->index(r, 0)))
                itemDelegate()->setEditorData(e, m_model->index(r, 0));
        }
    });
    openEditors();
}

TCartQuantityEditor *TCartView::editorAt(int row) const
{
    // Null without a model, for a row out of range, or where no quantity editor is open.
    if (!m_model || row < 0 || row >= m_model->rowCount())
        return nullptr;
    return qobject_cast<TCartQuantityEditor *>(indexWidget(m_model->index(row, 0)));
}

void TCartView::openEditors()
{
    if (!m_model)
        return;
    for (int r = 0; r < m_model->rowCount(); ++r) {
        const QModelIndex index = m_model->index(r, 0);
        // Rows that already have an editor are skipped, so a reset or insert does not connect
        // their signals twice.
        if (isPersistentEditorOpen(index))
            continue;
        openPersistentEditor(index);
        auto *e = qobject_cast<TCartQuantityEditor *>(indexWidget(index));
        if (!e)
            continue;
        e->filterKeys(this);
        // The persistent index follows its row as rows above it come and go, so a signal carries
        // the editor's current row, and nothing once the row is removed.
        const QPersistentModelIndex at(index);
        connect(e, &TCartQuantityEditor::buttonClicked, this, [this, at](int b) {
            if (at.isValid())
                Q_EMIT quantityButtonClicked(at.row(), b);
        });
        connect(e, &TCartQuantityEditor::committed, this, [this, at](const QString &text) {
            if (at.isValid())
                Q_EMIT quantityTyped(at.row(), text);
        });
    }
}

bool TCartView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        // The watched object is the field or a button, so its parent is the editor, whose centre
        // locates the row; other objects find no editor and are passed on.
        auto *editor = qobject_cast<TCartQuantityEditor *>(watched->parent());
        const QModelIndex at = editor ? indexAt(editor->geometry().center()) : QModelIndex();
        // The current row is set only when it differs, so clicks within the same row change
        // nothing.
        if (at.isValid() && selectionModel() && currentIndex().row() != at.row())
            selectionModel()->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    return QTableView::eventFilter(watched, event);
}

void TCartView::fitLastColumn()
{
    if (!m_model || m_model->columnCount() == 0)
        return;
    // Hidden trailing columns are skipped; column 0 is taken even if hidden.
    int last = m_model->columnCount() - 1;
    while (last > 0 && isColumnHidden(last))
        --last;
    const QString caption = m_model->headerData(last, Qt::Horizontal, Qt::DisplayRole).toString();
    const int needed = horizontalHeader()->fontMetrics().horizontalAdvance(caption) + 16;
    int used = 0;
    for (int c = 0; c < last; ++c)
        used += isColumnHidden(c) ? 0 : columnWidth(c);
    const int before = last - 1;
    // If the space left is less than the caption needs, the column before gives way, keeping at
    // least 40 pixels: viewport 400, used 380, needed 50 leaves a shortfall of 30, so a 120-pixel
    // column before gives min(30, 80) = 30 and the last column gets 50.
    if (viewport()->width() - used < needed && before >= 0 && !isColumnHidden(before)) {
        const int give = std::min(needed - (viewport()->width() - used), columnWidth(before) - 40);
        if (give > 0) {
            setColumnWidth(before, columnWidth(before) - give);
            used -= give;
        }
    }
    // At least 30, the header's minimum section size.
    setColumnWidth(last, std::max(30, viewport()->width() - used));
}

void TCartView::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    // Recomputed on each resize so the columns fill the new width.
    fitLastColumn();
}

void TCartView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    QPainter p(viewport());
    // With no model or no rows, the empty-cart text is drawn 8 pixels below the top instead of
    // previews.
    if (!m_model || m_model->rowCount() == 0) {
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(viewport()->rect().adjusted(0, 8, 0, 0), Qt::AlignHCenter | Qt::AlignTop, shop::EmptyCartText);
        return;
    }
    // The description as the preview line under each row, Odd/Even styled.
    Dataset *ds = m_model->dataset();
    const int descCol = ds ? ds->fieldIndex(QStringLiteral("description")) : -1;
    const kzo::TTheme &t = kzo::theme();
    const int first = std::max(0, rowAt(0));
    // rowAt gives -1 below the last row, so then the model's last row ends the loop.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = m_model->rowCount() - 1;
    for (int r = first; r <= last; ++r) {
        const QRect line(0, rowViewportPosition(r) + CellHeight, viewport()->width(), PreviewHeight);
        // Odd rows take the theme's Odd style over the alternate base; a style's colours apply
        // only where it has them.
        const kzo::GridStyle &s = (r % 2) ? t.Odd : t.Even;
        const QColor base = palette().color((r % 2) ? QPalette::AlternateBase : QPalette::Base);
        const QColor back = s.hasColor ? kzo::toQColor(s.color, base) : base;
        p.fillRect(line, back);
        p.setPen(kzo::readableOn(s.hasTextColor ? kzo::toQColor(s.textColor, palette().color(QPalette::Text))
                                                : palette().color(QPalette::Text),
                                 back));
        const QString text = descCol >= 0 ? Dataset::toText(ds->valueAt(r, descCol)) : QString();
        // Elided to the strip width less the 6 and 4 pixel insets.
        p.drawText(line.adjusted(6, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   fontMetrics().elidedText(text, Qt::ElideRight, line.width() - 10));
    }
}

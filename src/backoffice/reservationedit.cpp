/*
 * Edits the stock reservations of one SKU in a modal dialog and saves them through the
 * reservations functions. The constructor builds the widgets, fills both grids from the loaded
 * sheet and shows the totals. Each figure cell is a line edit that is found again by its object
 * name. Typed text is committed on Enter, Tab, focus loss, before a +/- step and before Save, and
 * each commit updates m_sheet and the totals. Save hands m_sheet to reservations::save. If the
 * save is refused after it was sent, the dialog reads back what it left and tells the user; if the
 * connection is lost, the attempt waits in m_cut until AfterLoss calls tellWhatIsLeft, and closing
 * the dialog is blocked until then.
 */
#include "backoffice/reservationedit.h"

#include "backoffice/afterloss.h"
#include "backoffice/dialogrun.h"
#include "db/connection.h"
#include "db/displayformats.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/themedwidgets.h"
#include "platform/typednumber.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

using kzo::namedButton;
using kzo::namedLabel;
using kzo::db::DbError;
using reservations::RegionRow;

namespace {

// Column indexes of ReservationView, in the order of its header titles; ColNewStock and
// ColDifference hold cell widgets from cellEditor, not items.
enum InternalColumn {
    ColPublished,
    ColRegion,
    ColOldStock,
    ColNewStock,
    ColDifference
};

// What a cell editor stands for: its row and whether it edits NewStock.
constexpr const char *kCellRow = "kzoCellRow";
// commitCell and eventFilter read these properties to route a committed editor to its validator;
// an editor that carries kExternalRow belongs to ExternalView instead.
constexpr const char *kCellIsNewStock = "kzoCellIsNewStock";
// The row of an external stock cell's editor.
constexpr const char *kExternalRow = "kzoExternalRow";

// The two gradient colours that EditReservations sets on the panel.
constexpr kzo::ColorValue MoneyGreen = 0xC0DCC0; // $BBGGRR
constexpr kzo::ColorValue Grey = 0x808080;

// With only ItemIsEnabled set, the item can't be selected or edited, and its check state is shown
// but can't be toggled, because ItemIsUserCheckable is missing.
QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

// Starts with no rows and one column per title; item editing is off, so input is only possible
// through the cell widgets that fillGrids adds.
QTableWidget *grid(const QString &name, const QStringList &titles, QWidget *parent)
{
    auto *view = new QTableWidget(0, int(titles.size()), parent);
    view->setObjectName(name);
    view->setHorizontalHeaderLabels(titles);
    view->verticalHeader()->setVisible(false);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setAccessibleName(name);
    view->setFocusPolicy(Qt::NoFocus); // the cell editors take the focus themselves
    view->setTabKeyNavigation(false);  // Tab moves between the cell editors, as between fields
    return view;
}

} // namespace

// buildWidgets must run before fillGrids, which fills the views and editors it creates;
// UpdateTotals runs after both so the labels show the loaded sheet's totals.
TfrmReservationEdit::TfrmReservationEdit(TMainData &data, kzo::Session &session, const reservations::Sheet &sheet,
                                         QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data),
      m_session(session), m_sheet(sheet)
{
    setObjectName(QStringLiteral("frmReservationEdit"));
    resize(878, 537);
    buildWidgets();
    fillGrids();
    const QString role = session.userRole();
    // Only these three roles see the button; every other user can save only when the internal
    // total difference is zero.
    btnStockEdit->setVisible(role == QLatin1String("Shop Administrator") || role == QLatin1String("QOR Management")
                             || role == QLatin1String("QOR Employee"));
    UpdateTotals();
    m_afterLoss = new backoffice::AfterLoss(*data.MyConnection, this);
}

void TfrmReservationEdit::buildWidgets()
{
    Panel = kzo::addPanel(this);
    auto *title = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Internal Stock Reservations"), Panel);
    title->setFont(kzo::pixelFont(title->font(), 18, true));

    ReservationView = grid(QStringLiteral("ReservationView"),
                           {QStringLiteral("Published"), QStringLiteral("Region"), QStringLiteral("Current Stock"),
                            QStringLiteral("NewStock"), QStringLiteral("Difference")},
                           Panel);
    kzo::applyGridStyles(ReservationView);
    ReservationView->setColumnWidth(ColPublished, 70);
    ReservationView->setColumnWidth(ColRegion, 150);
    ReservationView->setColumnWidth(ColOldStock, 95);
    ReservationView->setColumnWidth(ColNewStock, 120);
    ReservationView->horizontalHeader()->setStretchLastSection(true);
    ReservationView->verticalHeader()->setDefaultSectionSize(28);

    ExternalView = grid(QStringLiteral("ExternalView"), {QStringLiteral("Region"), QStringLiteral("Stock")}, Panel);
    ExternalView->setColumnWidth(0, 150);
    ExternalView->horizontalHeader()->setStretchLastSection(true);
    ExternalView->verticalHeader()->setDefaultSectionSize(28);
    // Shown instead of ExternalView when the sheet has no external rows; fillGrids sets the
    // visibility of both.
    emptyExternal =
        namedLabel(QStringLiteral("emptyExternal"), QStringLiteral("<No External stock for this product>"), Panel);
    emptyExternal->setAlignment(Qt::AlignCenter);

    lblOldStock = namedLabel(QStringLiteral("lblOldStock"), QString(), Panel);
    lblNewStock = namedLabel(QStringLiteral("lblNewStock"), QString(), Panel);
    lblDifference = namedLabel(QStringLiteral("lblDifference"), QStringLiteral("0"), Panel);
    for (QLabel *l : {lblOldStock, lblNewStock, lblDifference}) {
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        l->setMinimumWidth(60);
    }
    // Whether this label is hidden is the only record that a total change is allowed:
    // btnStockEditClick hides it and cxButton1Click reads it.
    lblAllowed =
        namedLabel(QStringLiteral("lblAllowed"), QStringLiteral("Total amount of stock can not be changed,"), Panel);
    cxLabel9 = namedLabel(QStringLiteral("cxLabel9"), QStringLiteral("so difference must be zero."), Panel);
    btnStockEdit = namedButton(QStringLiteral("btnStockEdit"), QStringLiteral("Allow stock change"), Panel);
    cxButton1 = namedButton(QStringLiteral("cxButton1"), QStringLiteral("Save"), Panel);
    cxButton2 = namedButton(QStringLiteral("cxButton2"), QStringLiteral("Cancel"), Panel);
    for (kzo::ThemedButton *b : {btnStockEdit, cxButton1, cxButton2}) {
        b->setMinimumSize(130, 27);
        // Enter belongs to the cells: no button is pressed by it unseen.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto *details = new QGridLayout;
    details->addWidget(namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Product details :"), Panel), 0, 0, 1, 2);
    details->addWidget(namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("SKU :"), Panel), 1, 0);
    details->addWidget(namedLabel(QStringLiteral("cxDBLabel1"), m_sheet.sku, Panel), 1, 1);
    details->addWidget(namedLabel(QStringLiteral("cxLabel4"), QStringLiteral("Productname :"), Panel), 2, 0);
    auto *name = namedLabel(QStringLiteral("cxDBLabel2"), m_sheet.productName, Panel);
    name->setWordWrap(true);
    details->addWidget(name, 2, 1);
    details->addWidget(namedLabel(QStringLiteral("cxLabel11"), QStringLiteral("Internal stock totals :"), Panel), 3, 0,
                       1, 2);
    details->addWidget(namedLabel(QStringLiteral("cxLabel5"), QStringLiteral("Current stock :"), Panel), 4, 0);
    details->addWidget(lblOldStock, 4, 1);
    details->addWidget(namedLabel(QStringLiteral("cxLabel6"), QStringLiteral("New stock :"), Panel), 5, 0);
    details->addWidget(lblNewStock, 5, 1);
    details->addWidget(namedLabel(QStringLiteral("cxLabel7"), QStringLiteral("Difference :"), Panel), 6, 0);
    details->addWidget(lblDifference, 6, 1);
    details->addWidget(lblAllowed, 7, 0, 1, 2);
    details->addWidget(cxLabel9, 8, 0, 1, 2);
    details->addWidget(btnStockEdit, 9, 0, 1, 2);
    details->setRowStretch(10, 1);
    details->setColumnStretch(1, 1);

    auto *left = new QVBoxLayout;
    left->addWidget(ReservationView, 3);
    left->addWidget(namedLabel(QStringLiteral("cxLabel10"), QStringLiteral("External Stock"), Panel));
    left->addWidget(ExternalView, 2);
    left->addWidget(emptyExternal, 2);
    auto *middle = new QHBoxLayout;
    middle->addLayout(left, 3);
    middle->addSpacing(16);
    middle->addLayout(details, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cxButton1);
    buttons->addWidget(cxButton2);
    auto *lay = new QVBoxLayout(Panel);
    lay->setContentsMargins(20, 14, 20, 14);
    lay->addWidget(title);
    lay->addLayout(middle, 1);
    lay->addLayout(buttons);

    connect(btnStockEdit, &QPushButton::clicked, this, &TfrmReservationEdit::btnStockEditClick);
    connect(cxButton1, &QPushButton::clicked, this, &TfrmReservationEdit::cxButton1Click);
    // Cancel ends with 2, which EditReservations reports as not saved; while a cut-short save
    // waits for the connection, the dialog stays open.
    connect(cxButton2, &QPushButton::clicked, this, [this] {
        if (settledBeforeClosing())
            done(2);
    });
}

// Wraps a typed-number edit and +/- buttons in one box. The edit is named field plus row, for
// example "NewStock3", and newStockEdit and differenceEdit find it by that name, so the naming
// here and there must match.
QWidget *TfrmReservationEdit::cellEditor(int row, const QString &field)
{
    auto *box = new QWidget;
    auto *lay = new QHBoxLayout(box);
    lay->setContentsMargins(1, 1, 1, 1);
    lay->setSpacing(1);
    QLineEdit *edit = kzo::typedNumberEdit(box);
    edit->setObjectName(field + QString::number(row));
    edit->setAlignment(Qt::AlignRight);
    edit->setAccessibleName(field + QStringLiteral(" ") + m_sheet.internal.at(row).countryName);
    const bool newStock = field == QLatin1String("NewStock");
    edit->setProperty(kCellRow, row);
    edit->setProperty(kCellIsNewStock, newStock);
    edit->installEventFilter(this);
    lay->addWidget(edit, 1);
    for (int step : {1, -1}) {
        auto *b = new QToolButton(box);
        b->setText(step > 0 ? QStringLiteral("+") : QStringLiteral("-"));
        b->setObjectName(field + (step > 0 ? QStringLiteral("Plus") : QStringLiteral("Minus")) + QString::number(row));
        b->setAccessibleName(b->text() + QStringLiteral(" ") + edit->accessibleName());
        b->setToolTip(b->accessibleName());
        // The step buttons take no focus, so a click leaves the focus on the edit and does not
        // trigger a focus-out commit of its own.
        b->setFocusPolicy(Qt::NoFocus);
        lay->addWidget(b);
        // The commit comes first, so a step starts from what was typed: typing 7 over a stored 5
        // and then pressing + gives 8. If the typed text is refused, the step is dropped.
        connect(b, &QToolButton::clicked, this, [this, edit, row, step, newStock] {
            if (!commitCell(edit)) // a step counts from what was typed
                return;
            newStock ? ReservationViewNewStockPropertiesButtonClick(row, step)
                     : ReservationViewDifferencePropertiesButtonClick(row, step);
        });
    }
    return box;
}

void TfrmReservationEdit::fillGrids()
{
    ReservationView->setRowCount(int(m_sheet.internal.size()));
    for (int r = 0; r < m_sheet.internal.size(); ++r) {
        const RegionRow &row = m_sheet.internal.at(r);
        auto *published = readOnlyItem(QString());
        published->setCheckState(row.published ? Qt::Checked : Qt::Unchecked);
        published->setData(Qt::AccessibleTextRole, row.published ? tr("Yes") : tr("No"));
        ReservationView->setItem(r, ColPublished, published);
        ReservationView->setItem(r, ColRegion, readOnlyItem(row.countryName));
        auto *old = readOnlyItem(kzo::db::wholeNumberText(row.oldStock));
        old->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ReservationView->setItem(r, ColOldStock, old);
        // The boxes are created without a parent; once the table adopts them, they become
        // descendants of the dialog, and only then can findChild reach their edits.
        ReservationView->setCellWidget(r, ColNewStock, cellEditor(r, QStringLiteral("NewStock")));
        ReservationView->setCellWidget(r, ColDifference, cellEditor(r, QStringLiteral("Difference")));
        // This must follow both setCellWidget calls, because showRow finds the editors through
        // findChild on the dialog.
        showRow(r);
    }
    ExternalView->setRowCount(int(m_sheet.external.size()));
    for (int r = 0; r < m_sheet.external.size(); ++r) {
        const reservations::ExternalRow &row = m_sheet.external.at(r);
        ExternalView->setItem(r, 0, readOnlyItem(row.region));
        // Without a parent until setCellWidget adopts it; from then on externalStockEdit(r) finds
        // it by its name "Stock" plus row.
        QLineEdit *edit = kzo::typedNumberEdit(nullptr);
        edit->setObjectName(QStringLiteral("Stock") + QString::number(r));
        edit->setAlignment(Qt::AlignRight);
        edit->setText(kzo::db::wholeNumberText(row.stock)); // as everywhere ("2,350")
        edit->setAccessibleName(QStringLiteral("Stock ") + row.region);
        edit->setProperty(kExternalRow, r);
        edit->installEventFilter(this);
        ExternalView->setCellWidget(r, 1, edit);
    }
    // Exactly one of the two is visible.
    ExternalView->setVisible(!m_sheet.external.isEmpty());
    emptyExternal->setVisible(m_sheet.external.isEmpty());
    // The first cell has the focus when the editor opens.
    if (QLineEdit *first = newStockEdit(0))
        first->setFocus();
    else if (QLineEdit *stock = externalStockEdit(0))
        stock->setFocus();
}

bool TfrmReservationEdit::commitCell(QLineEdit *edit)
{
    // Only typed text is taken: a cell shown as stored is left as it is.
    if (!edit || !edit->isModified())
        return true;
    // The flag is cleared before validating, so a focus-out that arrives while the refusal's
    // message dialog is open finds nothing to commit and does not report the refusal twice.
    edit->setModified(false);
    // External editors carry kExternalRow; the others carry kCellRow and kCellIsNewStock, which
    // cellEditor sets.
    if (const QVariant external = edit->property(kExternalRow); external.isValid())
        return externalStockValidate(external.toInt());
    const int row = edit->property(kCellRow).toInt();
    return edit->property(kCellIsNewStock).toBool() ? ReservationViewNewStockPropertiesValidate(row)
                                                    : ReservationViewDifferencePropertiesValidate(row);
}

bool TfrmReservationEdit::eventFilter(QObject *watched, QEvent *event)
{
    const bool enter = event->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Return
            || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Enter);
    // Tab and Backtab still reach the edit and move the focus on; the result of the commit is not
    // checked, so after a refused Tab the cell shows its restored figure and the focus moves
    // anyway.
    const bool tab = event->type() == QEvent::KeyPress
        && (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Tab
            || static_cast<QKeyEvent *>(event)->key() == Qt::Key_Backtab);
    auto *edit = qobject_cast<QLineEdit *>(watched);
    if (edit && (edit->property(kCellRow).isValid() || edit->property(kExternalRow).isValid())) {
        // Enter commits the cell and goes no further; Tab and leaving the
        // cell commit it and the focus moves on.
        if (enter || tab || event->type() == QEvent::FocusOut)
            commitCell(edit);
        // Enter is consumed, so neither the dialog nor any button acts on it; the text is selected
        // so that the next typing replaces it.
        if (enter) {
            edit->selectAll();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// findChild searches the whole dialog and returns null for a row that doesn't exist, which
// fillGrids relies on when a grid is empty.
QLineEdit *TfrmReservationEdit::newStockEdit(int row) const
{
    return findChild<QLineEdit *>(QStringLiteral("NewStock") + QString::number(row));
}

QLineEdit *TfrmReservationEdit::differenceEdit(int row) const
{
    return findChild<QLineEdit *>(QStringLiteral("Difference") + QString::number(row));
}

QLineEdit *TfrmReservationEdit::externalStockEdit(int row) const
{
    return findChild<QLineEdit *>(QStringLiteral("Stock") + QString::number(row));
}

// External stock is taken as typed (the rule has no from value and negativeToZero is false), so a
// negative figure is refused here, unlike an internal NewStock.
bool TfrmReservationEdit::externalStockValidate(int row)
{
    QLineEdit *edit = externalStockEdit(row);
    reservations::Typed typed;
    try {
        // A database error while checking the figure, such as reading the column's upper limit, is
        // reported the same way as a bad figure.
        typed = reservations::typedExternalStock(*m_data.MyConnection, edit->text());
    } catch (const DbError &e) {
        typed.refusal = e.message();
    }
    if (typed.refusal.isEmpty())
        m_sheet.external[row].stock = typed.value;
    // The text is rewritten in both cases in the shared number format: accepted, it shows the new
    // stock; refused, it shows the stock the row kept.
    edit->setText(kzo::db::wholeNumberText(m_sheet.external.at(row).stock)); // refused: the row keeps its stock
    if (!typed.refusal.isEmpty())
        ShowMessageDialog(this, typed.refusal);
    return typed.refusal.isEmpty();
}

// Rewrites both editors from the row; after a Difference of -3 on an old stock of 10, NewStock
// shows 7.
void TfrmReservationEdit::showRow(int row)
{
    const RegionRow &r = m_sheet.internal.at(row);
    newStockEdit(row)->setText(kzo::db::wholeNumberText(r.newStock));
    differenceEdit(row)->setText(kzo::db::wholeNumberText(r.difference));
}

// stepNewStock never goes below 0: a minus step on a new stock of 0 leaves it at 0, and the
// difference becomes minus the old stock.
void TfrmReservationEdit::ReservationViewNewStockPropertiesButtonClick(int row, int step)
{
    reservations::stepNewStock(m_sheet.internal[row], step);
    showRow(row);
    UpdateTotals();
}

// Shared by both internal validators; on a refusal the row's stored figures are put back on screen
// before the message is shown.
std::optional<int> TfrmReservationEdit::typedFigure(int row, reservations::Figure figure, const QLineEdit *edit)
{
    reservations::Typed typed;
    try {
        typed = reservations::typedFigure(*m_data.MyConnection, m_sheet.internal.at(row), figure, edit->text());
    } catch (const DbError &e) {
        typed.refusal = e.message();
    }
    if (typed.refusal.isEmpty())
        return typed.value;
    showRow(row); // the row keeps its figures
    ShowMessageDialog(this, typed.refusal);
    return std::nullopt;
}

// A negative figure is clamped rather than refused: -4 becomes 0 in typedStockNumber, and
// typeNewStock keeps it at 0.
bool TfrmReservationEdit::ReservationViewNewStockPropertiesValidate(int row)
{
    // An emptied cell counts as 0 (and shows it).
    const std::optional<int> typed = typedFigure(row, reservations::Figure::NewStock, newStockEdit(row));
    if (!typed)
        return false;
    reservations::typeNewStock(m_sheet.internal[row], *typed);
    showRow(row);
    UpdateTotals();
    return true;
}

// A minus step on a new stock of 0 pins it there, with the difference at minus the old stock;
// otherwise the new stock follows the difference.
void TfrmReservationEdit::ReservationViewDifferencePropertiesButtonClick(int row, int step)
{
    reservations::stepDifference(m_sheet.internal[row], step);
    showRow(row);
    UpdateTotals();
}

// With an old stock of 10, a typed -15 is clamped to -10 in typedStockNumber, giving a new stock
// of 0; any sum below 1 also ends at new stock 0.
bool TfrmReservationEdit::ReservationViewDifferencePropertiesValidate(int row)
{
    const std::optional<int> typed = typedFigure(row, reservations::Figure::Difference, differenceEdit(row));
    if (!typed)
        return false;
    reservations::typeDifference(m_sheet.internal[row], *typed);
    showRow(row);
    UpdateTotals();
    return true;
}

// totalText right-justifies to five characters, so a zero total reads "    0"; cxButton1Click
// trims the text before comparing it with "0". The difference turns red whenever it is not 0.
void TfrmReservationEdit::UpdateTotals()
{
    const reservations::Totals t = reservations::totals(m_sheet.internal);
    lblOldStock->setText(reservations::totalText(t.oldStock));
    lblNewStock->setText(reservations::totalText(t.newStock));
    lblDifference->setText(reservations::totalText(t.difference()));
    QPalette p = lblDifference->palette();
    p.setColor(QPalette::WindowText, t.difference() == 0 ? palette().color(QPalette::WindowText) : QColor(Qt::red));
    lblDifference->setPalette(p);
}

// Nothing shows the labels again, so once a total change is allowed, it stays allowed for the life
// of this dialog.
void TfrmReservationEdit::btnStockEditClick()
{
    lblAllowed->hide();
    cxLabel9->hide();
}

void TfrmReservationEdit::cxButton1Click()
{
    // A cell still holding typed text is committed first; if it is refused, the save stops and the
    // user has already been told.
    if (!commitCell(qobject_cast<QLineEdit *>(focusWidget())))
        return;
    const bool allowed = lblAllowed->isHidden();
    if (lblDifference->text().trimmed() != QLatin1String("0") && !allowed) {
        ShowMessageDialog(this, reservations::Text::TotalFixed);
        return;
    }
    // While an earlier save that was cut short is pending, Save only asks AfterLoss to settle it;
    // no new save is attempted until its outcome has been told.
    if (m_cut) {
        // What the save that was cut short left is told first, once
        // connected again; saving again comes after.
        m_afterLoss->settle();
        return;
    }
    // save fills attempt as it writes; its sent flag tells tellRefusal whether anything reached
    // the server.
    reservations::Attempt attempt;
    attempt.sku = m_sheet.sku;
    try {
        const reservations::SaveResult r =
            reservations::save(*m_data.MyConnection, m_sheet, m_session.userId(), allowed, &attempt, m_thenRead);
        // NothingChanged also closes with 1, so EditReservations returns true even when no row was
        // written.
        if (r.outcome == reservations::SaveOutcome::Saved || r.outcome == reservations::SaveOutcome::NothingChanged)
            done(1);
        else
            ShowMessageDialog(this, r.message);
    } catch (const DbError &e) {
        // A refusal with the connection still up is settled at once; a lost connection is kept in
        // m_cut, and AfterLoss calls back once the connection is back.
        if (!m_data.MyConnection->causedByLoss(e)) {
            tellRefusal(attempt, e);
            return;
        }
        // Cut short: the main window tells of the loss; once connected
        // again, what the save left is read back and told.
        m_cut = attempt;
        m_afterLoss->wait([this] { tellWhatIsLeft(); });
    }
}

// A refusal before anything was sent is shown as it stands; otherwise settleRefusal reads back,
// and takes back where needed, what the save left. If the connection is lost during that, the
// refusal joins the same waiting path as a cut.
void TfrmReservationEdit::tellRefusal(const reservations::Attempt &attempt, const DbError &refusal)
{
    if (!attempt.sent) {
        ShowDbError(this, refusal);
        return;
    }
    // Refused with the connection up: what the shop database holds of the
    // save is read back and told in words.
    kzo::db::Connection &c = *m_data.MyConnection;
    reservations::CutResult left;
    try {
        left = reservations::settleRefusal(c, attempt, refusal.failure());
    } catch (const DbError &e) {
        if (c.causedByLoss(e)) {
            m_cut = attempt;
            m_afterLoss->wait([this] { tellWhatIsLeft(); });
            return;
        }
        ShowDbError(this, refusal.withAddition(reservations::Text::partlySaved(attempt.sku)));
        return;
    }
    tellOutcome(left);
}

// Saved closes with 1; Partly closes with 2, so the screen's figures are not saved again over a
// partial write; NotSaved keeps the edits on screen.
void TfrmReservationEdit::tellOutcome(const reservations::CutResult &left)
{
    ShowMessageDialog(this, left.message);
    // Not saved: the changes stay on screen to be saved again. Otherwise the
    // figures shown are those before the save, and the editor closes on them.
    if (left.outcome == reservations::CutOutcome::Saved)
        done(1);
    else if (left.outcome == reservations::CutOutcome::Partly)
        done(2);
}

void TfrmReservationEdit::tellWhatIsLeft()
{
    kzo::db::Connection &c = *m_data.MyConnection;
    // The attempt is copied because m_cut is reset before the message is shown; on a repeated
    // loss, m_cut stays set, so Save and closing keep waiting.
    const reservations::Attempt cut = *m_cut;
    reservations::CutResult left;
    try {
        left = reservations::settleCut(c, cut);
    } catch (const DbError &e) {
        if (c.causedByLoss(e)) {
            m_afterLoss->wait([this] { tellWhatIsLeft(); }); // lost again
            return;
        }
        // Any other error gives up the cut: it is reported with the partly-saved warning and the
        // dialog closes without saving.
        m_cut.reset();
        ShowDbError(this, e.withAddition(reservations::Text::partlySaved(cut.sku)));
        done(2);
        return;
    }
    m_cut.reset();
    tellOutcome(left);
}

bool TfrmReservationEdit::settledBeforeClosing()
{
    // A save cut short is settled before the editor goes; while the
    // connection is still away the editor stays (it holds what to take back).
    if (!m_afterLoss->waiting())
        return true;
    // settle returning false means the connection is still away, so closing is refused with an
    // explanation.
    if (!m_afterLoss->settle()) {
        ShowMessageDialog(this, reservations::Text::cutPending(m_sheet.sku));
        return false;
    }
    // If the settling already closed the dialog through tellOutcome, it is not closed again; if
    // the dialog is still shown, closing goes ahead as the user asked.
    return isVisible(); // told, and closed already where the save was written
}

// Escape and the window's close both come here, so they are held back the same way as Cancel.
void TfrmReservationEdit::reject()
{
    if (settledBeforeClosing())
        QDialog::reject();
}

// If loading the sheet fails, guardDb handles the error and no dialog opens. m_thenRead is set
// after construction and is only read when saving. Only a result of 1 (saved or nothing changed)
// counts as true.
bool EditReservations(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                      const QStringList &thenRead)
{
    reservations::Sheet sheet;
    if (!guardDb(owner, [&] { sheet = reservations::load(*data.MyConnection, sku); }))
        return false;
    TfrmReservationEdit dlg(data, session, sheet, owner);
    dlg.m_thenRead = thenRead;
    backoffice::themeDialog(&dlg, dlg.Panel, {dlg.btnStockEdit, dlg.cxButton1, dlg.cxButton2}, true);
    dlg.Panel->setGradient(MoneyGreen, Grey);
    return kzo::answers::runDialog(&dlg) == 1;
}

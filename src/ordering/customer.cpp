#include "ordering/customer.h"

#include "db/datasetmodel.h"
#include "db/query.h"
#include "ordering/customerdetails.h"
#include "platform/gridstyles.h"
#include "platform/plainmessage.h"
#include "platform/propertygrid.h"
#include "platform/savefile.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/datasetview.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QItemSelectionModel>
#include <QLabel>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

using kzo::db::Column;
using kzo::db::DatasetModel;
using kzo::db::DbError;
using kzo::db::Query;
namespace cd = customerdetails;

namespace {

// The region grid: a region name another region has is refused, and a
// refused or conflicting value comes back in its cell.
class RegionGridModel : public DatasetModel
{
public:
    RegionGridModel(kzo::db::Dataset *regions, const QList<Column> &columns, kzo::db::Connection &c, QObject *parent)
        : DatasetModel(regions, columns, parent), m_conn(c)
    { }
    QTableView *view = nullptr;

    bool setData(const QModelIndex &index, const QVariant &value, int role) override
    {
        if (role == Qt::EditRole && !nameTaken(index, value.toString()) && DatasetModel::setData(index, value, role))
            return true;
        if (role != Qt::EditRole)
            return DatasetModel::setData(index, value, role);
        if (view)
            reopenWithTyped(view, index, value.toString());
        return false;
    }

private:
    // Whether the typed text is a region name that another region has (said so).
    bool nameTaken(const QModelIndex &index, const QString &typed)
    {
        if (!index.isValid() || columns().at(index.column()).field != QLatin1String("country_name"))
            return false;
        const kzo::db::Dataset &regions = *dataset();
        const qint64 id =
            kzo::db::Dataset::toInt(regions.rowAt(index.row()).at(regions.fieldIndex(QStringLiteral("country_id"))));
        QString why;
        if (!guardDb(view, [&] { why = cd::regionNameRefusal(m_conn, int(id), typed); }))
            return true;
        if (!why.isEmpty())
            ShowMessageDialog(view, why);
        return !why.isEmpty();
    }

    kzo::db::Connection &m_conn;
};

// The region grid's highlight: it moves to another region only when the
// screen lets go of the region it shows. Highlight and current row are one
// row, so that a refused move leaves neither on the row clicked.
class RegionSelection : public QItemSelectionModel
{
public:
    RegionSelection(QAbstractItemModel *model, std::function<bool(int row)> mayMove, QObject *parent)
        : QItemSelectionModel(model, parent), m_mayMove(std::move(mayMove))
    { }

    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (index.isValid() && currentIndex().isValid() && index.row() != currentIndex().row()
            && !m_mayMove(index.row()))
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

    void select(const QItemSelection &selection, QItemSelectionModel::SelectionFlags command) override
    {
        if ((command & (Select | Toggle)) && currentIndex().isValid())
            for (const QModelIndex &i : selection.indexes())
                if (i.row() != currentIndex().row())
                    return;
        QItemSelectionModel::select(selection, command);
    }
    using QItemSelectionModel::select;

private:
    std::function<bool(int row)> m_mayMove;
};

} // namespace

TfrmCustomer::TfrmCustomer(TMainData &data, kzo::Session &session, QWidget *parent)
    : TfrmKZOFrame(parent), m_data(data), m_session(session)
{
    setObjectName(QStringLiteral("frmCustomer"));
    // The main window leaves this screen's panel as the screen paints it.
    Panel->setGradient(0xF0F0F0, 0xF0F0F0);

    Regions = new Query(data.MyConnection, this);
    Regions->setObjectName(QStringLiteral("Regions"));
    Parameters = new Query(data.MyConnection, this);
    Parameters->setObjectName(QStringLiteral("Parameters"));
    // What is typed here is checked before it is written, and written only
    // where nobody changed it meanwhile.
    QHash<QString, QString> captions;
    for (const kzo::GridField &f : cd::parameterRows())
        captions.insert(f.field, f.caption);
    Parameters->setTypedEdits(captions);
    Regions->setTypedEdits({});

    lblHeading =
        kzo::namedLabel(QStringLiteral("lblHeading"), QStringLiteral("Customer Details, QOR Internal ONLY"), Panel);
    lblHeading->setFont(kzo::pixelFont(lblHeading->font(), 19, true));
    buildParameterGrid();
    buildRegionGrid();
    layOutWithButtons();
}

void TfrmCustomer::buildParameterGrid()
{
    // The parameter grid: one line per column of the focused region's row.
    CustomerDetails = new kzo::PropertyGrid(Panel);
    CustomerDetails->setObjectName(QStringLiteral("CustomerDetails"));
    CustomerDetails->setAccessibleName(QStringLiteral("Customer details"));
    CustomerDetails->setHeaderWidth(157);
    kzo::applyGridStyles(CustomerDetails, kzo::StyleRows);
    for (const kzo::GridField &f : cd::parameterRows())
        CustomerDetails->addRow(f);
    m_details = new kzo::RecordBinding(CustomerDetails, Parameters, false);
    connect(m_details, &kzo::RecordBinding::writeFailed, this,
            [this](const QString &m) { ShowMessageDialog(this, m); });
    connect(CustomerDetails, &kzo::PropertyGrid::pictureActivated, this, &TfrmCustomer::loadPicture);
    // Escape drops the typing; leaving the grid for another control of the
    // window stores the edit (a message box or another program taking the
    // focus is no leaving: a refusal shown in a box would come again).
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), CustomerDetails);
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    connect(escape, &QShortcut::activated, this, &TfrmCustomer::dropTyping);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *old, QWidget *now) {
        const auto inside = [this](QWidget *w) {
            return w && (w == CustomerDetails || CustomerDetails->isAncestorOf(w));
        };
        if (inside(old) && now && now->window() == CustomerDetails->window() && !inside(now))
            CustomerDetailsExit();
    });
}

void TfrmCustomer::buildRegionGrid()
{
    // The region grid, by navitrans_region descending; the key is not edited.
    const QList<Column> columns = {
        {QStringLiteral("country_id"), QStringLiteral("country_id"), 85, false, Column::Integer},
        {QStringLiteral("country_name"), QStringLiteral("country_name"), 160, true},
        {QStringLiteral("country_nummer"), QStringLiteral("country_nummer"), 100, true, Column::Integer},
        {QStringLiteral("country_email"), QStringLiteral("country_email"), 0, true},
        {QStringLiteral("navitrans_region"), QStringLiteral("navitrans_region"), 0, true},
        {QStringLiteral("external_stock"), QStringLiteral("external_stock"), 0, true, Column::Integer},
    };
    auto *model = new RegionGridModel(Regions, columns, *m_data.MyConnection, this);
    m_regionModel = model;
    m_regionModel->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    connect(m_regionModel, &DatasetModel::writeFailed, this, [this](const QString &m) { ShowMessageDialog(this, m); });
    cxGrid1 = datasetGrid(QStringLiteral("cxGrid1"), m_regionModel, Panel, TypingEditTriggers);
    model->view = cxGrid1;
    QItemSelectionModel *plain = cxGrid1->selectionModel();
    cxGrid1->setSelectionModel(new RegionSelection(
        m_regionModel, [this](int row) { return mayShowRegionAt(row); }, cxGrid1));
    delete plain;
    cxGrid1->setAccessibleName(QStringLiteral("Regions"));
    for (int i = 3; i < columns.size(); ++i)
        cxGrid1->setColumnHidden(i, true);
    cxGrid1->setFixedWidth(400);
    followDataset(cxGrid1, Regions);
    connect(Regions, &kzo::db::Dataset::currentChanged, this, &TfrmCustomer::cxGrid1DBTableView1FocusedRecordChanged);
}

void TfrmCustomer::layOutWithButtons()
{
    btnAddCustomer = kzo::namedButton(QStringLiteral("btnAddCustomer"), QStringLiteral("Add Customer"), Panel);
    btnAddCustomer->setEnabled(false);
    btnAddCustomer->setMinimumSize(110, 25);
    connect(btnAddCustomer, &QPushButton::clicked, this, &TfrmCustomer::btnAddCustomerClick);
    // "Add Region" has no action in any edition: it is not offered.
    btnAddRegion = kzo::namedButton(QStringLiteral("btnAddRegion"), QStringLiteral("Add Region"), Panel);
    btnAddRegion->hide();

    auto *grids = new QHBoxLayout;
    grids->addWidget(CustomerDetails, 1);
    grids->addSpacing(10);
    grids->addWidget(cxGrid1);
    auto *content = contentLayout();
    content->setContentsMargins(10, 10, 10, 6);
    content->addWidget(lblHeading);
    content->addLayout(grids, 1);
    auto *buttons = bottomRow();
    buttons->setContentsMargins(10, 0, 10, 8);
    buttons->insertWidget(0, btnAddCustomer);
}

TfrmCustomer::~TfrmCustomer() = default;

void TfrmCustomer::Initialize()
{
    const kzo::TTheme &t = kzo::theme();
    for (kzo::ThemedButton *b : {btnAddCustomer, btnAddRegion})
        kzo::themeButton(b, t);
    kzo::themeFonts(this, t);
    const bool qorshop = m_session.edition() == QLatin1String("qorshop");
    btnAddCustomer->setEnabled(qorshop);
    guardDb(this, [&] {
        // The selected region's row, or the row the shared parameters stand
        // on, read with the region list.
        int region = m_session.region();
        const Query &shared = *m_data.dbParameters;
        if (region <= 0 && shared.isOpen() && shared.recNo() >= 0)
            region = int(shared.asInt(QStringLiteral("ID")));
        const QString row = region > 0 ? cd::regionRowStatement(*Parameters, region) : QString();
        {
            // No row is shown for the list's first region on the way.
            const QScopedValueRollback opening(m_returning, true);
            cd::openRegions(*Regions, *m_data.dbCountry, row.isEmpty() ? QStringList{} : QStringList{row});
            if (region > 0)
                Regions->locate(QStringLiteral("country_id"), region);
        }
        cxGrid1DBTableView1FocusedRecordChanged();
    });
}

void TfrmCustomer::ConnectionRestored()
{
    // The regions on the same region, and its parameter row unless it is
    // being edited (what was typed stays, to be stored as usual).
    Query::readTogether({Regions, Parameters});
    cxGrid1DBTableView1FocusedRecordChanged();
}

void TfrmCustomer::cxGrid1DBTableView1FocusedRecordChanged()
{
    if (m_returning)
        return;
    const int region =
        Regions->isOpen() && Regions->recNo() >= 0 ? int(Regions->asInt(QStringLiteral("country_id"))) : 0;
    if (region == m_shownRegion && Parameters->isOpen())
        return;
    // A pending edit is stored first (a click in the region grid has stored
    // it already, or not moved). When it is refused, it stays on screen on
    // its own region's row, and the regions go back to that region: the grid
    // never shows one region's row beside another highlighted one.
    if (Parameters->isEditing() && !saveParameters()) {
        m_returning = true;
        Regions->locate(QStringLiteral("country_id"), m_shownRegion);
        m_returning = false;
        return;
    }
    guardDb(this, [&] {
        cd::showRegion(m_data, *Parameters, region);
        m_shownRegion = region;
    });
    CustomerDetails->setEnabled(Parameters->isOpen() && Parameters->recNo() >= 0);
}

bool TfrmCustomer::mayShowRegionAt(int row)
{
    // The program moved the regions itself, or nothing is pending.
    if (row == Regions->recNo() || !Parameters->isEditing())
        return true;
    // Refused as the focus left the grid for this very click: said once.
    if (std::exchange(m_refusalJustShown, false))
        return false;
    return saveParameters();
}

bool TfrmCustomer::saveParameters()
{
    if (!guardDb(this, [&] { cd::save(m_data, *Parameters); }))
        return false;
    return true;
}

void TfrmCustomer::CustomerDetailsExit()
{
    // Leaving the grid for the region list or another screen tells of a
    // refused edit once: the click or tab change that took the focus away
    // does not tell it again.
    if (saveParameters())
        return;
    m_refusalJustShown = true;
    QTimer::singleShot(0, this, [this] { m_refusalJustShown = false; });
}

void TfrmCustomer::dropTyping()
{
    // Escape in the grid: what was typed and not stored is dropped, and the
    // row shows what is stored.
    m_details->revert();
}

void TfrmCustomer::loadPicture(const QString &line)
{
    const QString path =
        kzo::askOpenFile(this, CustomerDetails->caption(line), QStringLiteral("Pictures (*.jpg *.jpeg *.bmp *.png)"));
    if (!path.isEmpty())
        loadPictureFile(line, path);
}

bool TfrmCustomer::loadPictureFile(const QString &line, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageDialog(this, file.errorString());
        return false;
    }
    const QByteArray bytes = file.readAll();
    // Only a picture: the main window and the order documents show it.
    if (QImage::fromData(bytes).isNull()) {
        ShowMessageDialog(this, cd::PictureUnreadable);
        return false;
    }
    return m_details->write(line, bytes);
}

void TfrmCustomer::btnAddCustomerClick()
{
    if (!AskYesNo(this, cd::AddQuestion, true))
        return;
    if (!saveParameters())
        return;
    int id = 0;
    if (!guardDb(this, [&] { id = cd::addCustomer(*m_data.MyConnection); }))
        return;
    guardDb(this, [&] {
        // The new customer shows, also beside a narrowed region list.
        const QString filter = Regions->filterSQL().trimmed();
        if (filter.isEmpty())
            Regions->refresh();
        else
            Regions->setFilterSQL(QStringLiteral("(%1) OR country_id = %2").arg(filter).arg(id));
        Regions->locate(QStringLiteral("country_id"), id);
        cxGrid1DBTableView1FocusedRecordChanged();
    });
    kzo::plainMessage(this, cd::CustomerAdded);
}

void TfrmCustomer::TabSheetClosing(QObject *sender, bool &allowChange)
{
    // Refused as the focus left the grid for this close: said once.
    allowChange = !std::exchange(m_refusalJustShown, false) && saveParameters();
    if (allowChange)
        TfrmKZOFrame::TabSheetClosing(sender, allowChange);
}

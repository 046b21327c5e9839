/*
 * The SKU rename dialog. The constructor fills the region box from the product rows that carry the
 * old SKU. Rename packs the fields into a renamesku::Request and hands it to renamesku::rename. An
 * outcome other than Renamed shows its message and keeps the dialog open. A server refusal, or a
 * connection lost and then restored, leads to tellWhatIsLeft: it reads back what the rename left,
 * then either closes the dialog or shows the SKU the product rows now carry. While an AfterLoss
 * wait is pending, Rename only settles it, and RenameSKU returns whatever m_newSku ends up
 * holding.
 */
#include "backoffice/changeskudialog.h"

#include "backoffice/afterloss.h"
#include "backoffice/dialogrun.h"
#include "backoffice/renamesku.h"
#include "db/connection.h"
#include "platform/answers.h"
#include "platform/plainmessage.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSqlQuery>
#include <QVBoxLayout>

using kzo::namedButton;
using kzo::namedLabel;
using kzo::db::DbError;

// The dialog hangs on the owner's top-level window, without a frame. The AfterLoss helper works on
// the data module's connection and is owned by the dialog.
TdlgChangeSKU::TdlgChangeSKU(TMainData &data, const QString &sku, bool qorshop, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data),
      m_afterLoss(new backoffice::AfterLoss(*data.MyConnection, this))
{
    setObjectName(QStringLiteral("dlgChangeSKU"));
    resize(689, 321);
    Panel = kzo::addPanel(this);
    auto *title = namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Rename SKU"), Panel);
    title->setFont(kzo::pixelFont(title->font(), 18, true));
    OldSKUEdit = new QLineEdit(sku, Panel);
    OldSKUEdit->setObjectName(QStringLiteral("OldSKUEdit"));
    OldSKUEdit->setReadOnly(true);
    OldSKUEdit->setFocusPolicy(Qt::NoFocus);
    cxDBLabel1 = namedLabel(QStringLiteral("cxDBLabel1"), QString(), Panel);
    cxDBLabel1->setWordWrap(true);
    SKUEdit = new QLineEdit(Panel);
    SKUEdit->setObjectName(QStringLiteral("SKUEdit"));
    RegionEdit = new QComboBox(Panel);
    RegionEdit->setObjectName(QStringLiteral("RegionEdit"));
    RegionEdit->setMinimumWidth(220);
    AllRegions = new QCheckBox(QStringLiteral("Rename for all Regions"), Panel);
    AllRegions->setObjectName(QStringLiteral("AllRegions"));
    // In the qorshop edition the all-regions box starts unchecked and stays hidden, so every
    // request from that edition names a single region.
    AllRegions->setChecked(!qorshop);
    AllRegions->setVisible(!qorshop);
    btnRename = namedButton(QStringLiteral("btnRename"), QStringLiteral("Rename"), Panel);
    btnCancel = namedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), Panel);
    for (kzo::ThemedButton *b : {btnRename, btnCancel})
        b->setMinimumSize(110, 27);

    auto *oldLabel = namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Current SKU"), Panel, OldSKUEdit);
    auto *newLabel = namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("New SKU"), Panel, SKUEdit);
    auto *regionLabel =
        namedLabel(QStringLiteral("RegionLabel"), QStringLiteral("Rename for Region / Customer  :"), Panel, RegionEdit);
    auto *grid = new QGridLayout;
    grid->addWidget(oldLabel, 0, 0);
    grid->addWidget(OldSKUEdit, 0, 1);
    grid->addWidget(cxDBLabel1, 1, 1);
    grid->addWidget(newLabel, 2, 0);
    grid->addWidget(SKUEdit, 2, 1);
    grid->addWidget(regionLabel, 3, 0);
    grid->addWidget(RegionEdit, 3, 1);
    grid->addWidget(AllRegions, 4, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRename);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(Panel);
    lay->setContentsMargins(24, 16, 24, 16);
    lay->addWidget(title);
    lay->addLayout(grid);
    lay->addStretch(1);
    lay->addLayout(buttons);

    connect(btnRename, &QPushButton::clicked, this, &TdlgChangeSKU::btnRenameClick);
    // Cancel ends with code 2 and leaves m_newSku as it stands.
    connect(btnCancel, &QPushButton::clicked, this, [this] { done(2); });
    // activated fires only when the user picks an item, not when readRegions fills the box.
    connect(RegionEdit, &QComboBox::activated, this, &TdlgChangeSKU::RegionEditPropertiesEditValueChanged);
    readRegions();
    SKUEdit->setFocus();
}

void TdlgChangeSKU::readRegions()
{
    // The regions (customers) that have the SKU, by name; and its short description.
    RegionEdit->addItem(QString());
    guardDb(parentWidget(), [&] {
        kzo::db::Connection &c = *m_data.MyConnection;
        QSqlQuery q =
            c.exec(QStringLiteral("SELECT p.country_id, c.country_name, p.product_s_desc FROM jos_vm_product p "
                                  "LEFT JOIN jos_country c ON c.country_id = p.country_id WHERE p.product_sku "
                                  "= %1 ORDER BY c.country_name, p.country_id")
                       .arg(c.quote(OldSKUEdit->text())));
        while (q.next()) {
            const int id = q.value(0).toInt();
            // The query returns one row per product row, and several rows can share a country_id,
            // so each region is added only once.
            if (RegionEdit->findData(id) < 0)
                RegionEdit->addItem(q.value(1).isNull() ? QStringLiteral("Region %1").arg(id) : q.value(1).toString(),
                                    id);
            // The description is set from the first row whose text is not empty; later rows are
            // skipped once the label holds text.
            if (cxDBLabel1->text().isEmpty())
                cxDBLabel1->setText(q.value(2).toString());
        }
    });
}

void TdlgChangeSKU::RegionEditPropertiesEditValueChanged()
{
    // Picking a real region limits the rename to it. Picking the empty item leaves the checkbox as
    // it is.
    if (RegionEdit->currentData().isValid())
        AllRegions->setChecked(false);
    SKUEdit->setFocus();
}

void TdlgChangeSKU::btnRenameClick()
{
    // A pending wait is settled first, so a new rename never starts over an unknown state left by
    // the one cut short.
    if (m_afterLoss->waiting()) {
        // What the rename that was cut short left is told first.
        m_afterLoss->settle();
        return;
    }
    // The trimmed text is written back, so the field shows exactly what goes into the request.
    SKUEdit->setText(SKUEdit->text().trimmed());
    renamesku::Request request;
    request.oldSku = OldSKUEdit->text();
    request.typed = SKUEdit->text();
    request.allRegions = AllRegions->isChecked();
    request.region = RegionEdit->currentData().toInt();
    try {
        const renamesku::Result r =
            renamesku::rename(*m_data.MyConnection, request, m_thenRead ? m_thenRead(request) : QStringList());
        if (r.outcome != renamesku::Outcome::Renamed) {
            ShowMessageDialog(this, r.message);
            // For a NoRegion outcome, focus goes to the region box so the user can pick a region.
            if (r.outcome == renamesku::Outcome::NoRegion)
                RegionEdit->setFocus();
            return;
        }
        // The note that the picture was kept is shown before the dialog closes.
        if (r.pictureKept)
            kzo::plainMessage(this, renamesku::Text::PictureKept);
        m_newSku = r.newSku;
        done(1);
    } catch (const DbError &e) {
        if (!m_data.MyConnection->causedByLoss(e)) {
            // Refused by the server: which tables carry which SKU is read
            // back and told. A refusal of the program's own is told as it is.
            if (e.nativeCode() == 0)
                ShowDbError(this, e);
            else
                tellWhatIsLeft(request, e);
            return;
        }
        // Cut short: the main window tells of the loss; once connected
        // again, which tables carry which SKU is read back and told.
        m_afterLoss->wait([this, request] { tellWhatIsLeft(request); });
    }
}

void TdlgChangeSKU::tellWhatIsLeft(const renamesku::Request &request, const std::optional<DbError> &refusal)
{
    kzo::db::Connection &c = *m_data.MyConnection;
    renamesku::AfterLoss left;
    try {
        // The read-back is told the server's failure text when there was a refusal, and an empty
        // text after a loss.
        left = renamesku::afterLoss(c, request, refusal ? refusal->failure() : QString());
    } catch (const DbError &e) {
        if (c.causedByLoss(e))
            m_afterLoss->wait([this, request, refusal] { tellWhatIsLeft(request, refusal); }); // lost again
        else
            ShowDbError(this,
                        (refusal ? *refusal : e)
                            .withAddition(renamesku::Text::partlyRenamed(request.oldSku, request.typed.trimmed())));
        return;
    }
    ShowMessageDialog(this, left.message);
    if (left.productSku != request.oldSku)
        m_newSku = left.productSku; // the product screen goes to the SKU its rows carry
    // Only a whole rename closes the dialog with code 1. A partial one keeps it open on the
    // current state.
    if (left.whole) {
        done(1);
        return;
    }
    // The dialog shows the SKU as the product rows now carry it.
    OldSKUEdit->setText(left.productSku);
    RegionEdit->clear();
    // The label is cleared because readRegions fills it only while it is empty; the description is
    // then read again for the new SKU.
    cxDBLabel1->clear();
    readRegions();
}

QString RenameSKU(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                  const std::function<QStringList(const renamesku::Request &)> &thenRead)
{
    // Only the qorshop edition hides the all-regions choice.
    TdlgChangeSKU dlg(data, sku, session.edition() == QLatin1String("qorshop"), owner);
    dlg.m_thenRead = thenRead;
    // The dialog's texts keep their own font; only the gradient and button colours come from the
    // theme.
    backoffice::themeDialog(&dlg, dlg.Panel, {dlg.btnRename, dlg.btnCancel}, false);
    // A rename cut short may have renamed the product rows all the same.
    kzo::answers::runDialog(&dlg);
    // Empty unless a rename succeeded or a read-back found the product rows under a different SKU.
    return dlg.newSku();
}

/*
 * Holds the product card editor and the new-product dialog. TdlgProductEdit builds grid rows from
 * the card fields that have an edit line. load reads the card, fills the grid, memo and picture,
 * and snapshots the values. Save compares against that snapshot, so only changed columns are
 * checked by refusal and written by saveCard. Refusals and lost connections are handled through
 * tellWhatIsLeft and AfterLoss, as in the rename dialog. A newly created product is abandoned when
 * the editor is rejected. TdlgNewProduct gathers an SKU and the ticked regions for createProduct,
 * and NewProduct returns what was created.
 */
#include "backoffice/productdialogs.h"

#include "backoffice/afterloss.h"
#include "backoffice/dialogrun.h"
#include "db/connection.h"
#include "db/displayformats.h"
#include "db/query.h"
#include "db/typedtext.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/pictureview.h"
#include "platform/propertygrid.h"
#include "platform/savefile.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/session.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

using kzo::PropertyGrid;
using kzo::db::DbError;

namespace {

QString chooseFile(QWidget *owner)
{
    // The filter lists one "*.ext" pattern for each format the image reader supports, plus all
    // files.
    QStringList patterns;
    for (const QByteArray &f : QImageReader::supportedImageFormats())
        patterns << QStringLiteral("*.") + QString::fromLatin1(f);
    return kzo::askOpenFile(owner, QStringLiteral("Load picture"),
                            QStringLiteral("All graphics (%1);;All files (*)").arg(patterns.join(QLatin1Char(' '))));
}

// Maps the card's field kind to the grid's kind; anything but Decimal or Integer edits as text.
kzo::GridField::Kind kindOf(products::FieldKind kind)
{
    switch (kind) {
    case products::FieldKind::Decimal: return kzo::GridField::Decimal;
    case products::FieldKind::Integer: return kzo::GridField::Integer;
    case products::FieldKind::Text: break;
    }
    return kzo::GridField::Text;
}

// Numbers show as the product screen's card shows them, with every stored
// decimal and no padding ("114", "0.1235"): a value is never rounded unseen.
std::function<QString(const QVariant &)> editFormat(products::FieldKind kind)
{
    switch (kind) {
    case products::FieldKind::Decimal: return [](const QVariant &v) { return kzo::db::decimalText(v); };
    case products::FieldKind::Integer: return [](const QVariant &v) { return kzo::db::wholeNumberText(v); };
    case products::FieldKind::Text: break;
    }
    return {};
}

// The card's fields the dialog edits in its grid (the short description has its memo).
QList<products::CardField> gridFields()
{
    QList<products::CardField> fields;
    for (const products::CardField &f : products::cardFields())
        if (!f.editLine.isEmpty())
            fields << f;
    return fields;
}

} // namespace

// Names the card's eight free fields and five admin fields from the selected region's parameter
// row. A line is shown only when its caption is not blank; for example, Vrijveld3 holding "Colour"
// shows line freePrefix+"3" as "Colour". With no current parameter row, all thirteen lines are
// hidden.
void captionFreeFields(const TMainData &data, PropertyGrid *grid, const QString &freePrefix, const QString &adminPrefix)
{
    // The parameter row of the selected region.
    const kzo::db::Query *params = data.dbParameters;
    const bool haveParams = params->isOpen() && params->recNo() >= 0;
    for (bool admin : {false, true})
        for (int n = 1; n <= (admin ? 5 : 8); ++n) {
            const QString caption = haveParams
                ? params->asString((admin ? QStringLiteral("AdminVeld%1") : QStringLiteral("Vrijveld%1")).arg(n))
                : QString();
            const QString line = (admin ? adminPrefix : freePrefix) + QString::number(n);
            const bool shown = !caption.trimmed().isEmpty();
            grid->setLineVisible(line, shown);
            if (shown)
                grid->setCaption(line, caption);
        }
}

// ---- Product edit dialog

TdlgProductEdit::TdlgProductEdit(TMainData &data, const QString &sku, products::NewProduct *created, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_sku(sku),
      m_created(created), m_afterLoss(new backoffice::AfterLoss(*data.MyConnection, this))
{
    setObjectName(QStringLiteral("dlgProductEdit"));
    resize(909, 690);
    Panel = kzo::addPanel(this);
    // Tahoma is set for the whole dialog; createProductEdit later gives some widgets the theme's
    // shop font.
    QFont tahoma = font();
    tahoma.setFamily(QStringLiteral("Tahoma"));
    setFont(tahoma);

    cxLabel1 = kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("New product"), Panel);
    cxLabel1->setFont(kzo::pixelFont(cxLabel1->font(), 24, true));

    Grid = new PropertyGrid(Panel);
    Grid->setObjectName(QStringLiteral("Grid"));
    Grid->setHeaderWidth(248);
    kzo::applyGridStyles(Grid, kzo::StyleOdd | kzo::StyleSelectie | kzo::StyleHeader);
    // Enter moves to the next grid line instead of triggering the dialog's default button.
    Grid->setEnterMovesOn(true);
    Grid->setAccessibleName(QStringLiteral("Product card"));
    for (const products::CardField &f : gridFields()) {
        Grid->addRow({.name = f.editLine,
                      .caption = f.caption,
                      .field = f.column,
                      .kind = kindOf(f.kind),
                      .editable = f.editable,
                      .hint = f.editHint,
                      .decimals = f.decimals,
                      .editFormat = editFormat(f.kind)});
        // Free and admin lines start hidden; load, through captionFreeFields, shows those whose
        // region gives them a caption.
        if (products::isFreeField(f) || products::isAdminField(f))
            Grid->setLineVisible(f.editLine, false);
    }

    cxMemo1 = new QPlainTextEdit(Panel);
    cxMemo1->setObjectName(QStringLiteral("cxMemo1"));
    cxMemo1->setTabChangesFocus(true);
    cxMemo1->setFixedHeight(90);
    cxLabel2 = kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Short Description"), Panel, cxMemo1);

    ImageEnDBView1 = new TPictureView(TPictureView::Fit, Panel);
    ImageEnDBView1->setObjectName(QStringLiteral("ImageEnDBView1"));
    ImageEnDBView1->setFixedSize(209, 180);

    btnSave = kzo::namedButton(QStringLiteral("btnSave"), QStringLiteral("Save"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Cancel"), Panel);
    cxButton3 = kzo::namedButton(QStringLiteral("cxButton3"), QStringLiteral("Load picture"), Panel);
    for (kzo::ThemedButton *b : {btnSave, cxButton2, cxButton3})
        b->setMinimumSize(120, 30);
    connect(btnSave, &QPushButton::clicked, this, &TdlgProductEdit::btnSaveClick);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgProductEdit::cxButton2Click);
    connect(cxButton3, &QPushButton::clicked, this, &TdlgProductEdit::cxButton3Click);

    auto *left = new QVBoxLayout;
    left->addWidget(cxLabel1);
    left->addWidget(Grid, 1);
    left->addWidget(cxLabel2);
    left->addWidget(cxMemo1);
    auto *right = new QVBoxLayout;
    right->addSpacing(40);
    right->addWidget(ImageEnDBView1);
    right->addWidget(cxButton3);
    right->addStretch(1);
    right->addWidget(btnSave);
    right->addWidget(cxButton2);
    auto *layout = new QHBoxLayout(Panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(16);
    layout->addLayout(left, 1);
    layout->addLayout(right);

    // "Cancel" abandons a new SKU as Escape does (reject).
    if (!m_created)
        cxLabel1->setText(QStringLiteral("Edit Current selected Product"));
}

// Captions are set before the values. The shown row is chosen by shownRow, and when none is found
// (-1) an empty hash stands in while the SKU line still shows m_sku.
void TdlgProductEdit::load(bool preferActive)
{
    captionFreeFields(m_data, Grid, QStringLiteral("GridExtraVeld"), QStringLiteral("GridAdminVeld"));
    m_read = products::readCard(*m_data.MyConnection, m_sku);
    const int row = m_read.shownRow(preferActive);
    const QVariantHash none;
    const QVariantHash &shown = row >= 0 ? m_read.products.at(row) : none;
    const QVariant price = m_read.priceOf(row);
    for (const products::CardField &f : gridFields()) {
        // The price is not a product column; it comes from priceOf for the shown row.
        QVariant v = f.column == products::PriceColumn ? price : shown.value(f.column);
        if (f.column == QLatin1String("product_sku") && row < 0)
            v = m_sku;
        // The free fields show and keep empty text for NULL.
        if ((products::isFreeField(f) || products::isAdminField(f)) && v.isNull())
            v = QString(QLatin1String(""));
        Grid->setValue(f.editLine, v);
    }
    cxMemo1->setPlainText(kzo::db::Dataset::toText(shown.value(QStringLiteral("product_s_desc"))));
    ImageEnDBView1->setPictureData(m_read.picture);
    // The snapshot is read back from the grid itself, so changes() compares grid values with grid
    // values.
    m_shown = values();
}

// Collects the editable fields only, plus the short description, keyed by column.
QVariantHash TdlgProductEdit::values() const
{
    QVariantHash values;
    for (const products::CardField &f : gridFields()) {
        if (!f.editable)
            continue;
        QVariant v = Grid->value(f.editLine);
        // A number typed in the user's notation goes on as the number it reads as.
        if (f.kind != products::FieldKind::Text && v.typeId() == QMetaType::QString)
            if (const QString n = kzo::db::numberText(v); !n.isEmpty())
                v = n;
        values.insert(f.column, v);
    }
    values.insert(QStringLiteral("product_s_desc"), cxMemo1->toPlainText());
    return values;
}

// A column counts as changed when its nullness differs or its text differs, so NULL against an
// empty string counts as a change.
QVariantHash TdlgProductEdit::changes() const
{
    QVariantHash changed;
    const QVariantHash now = values();
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        const QVariant was = m_shown.value(it.key());
        if (was.isNull() != it.value().isNull() || was.toString() != it.value().toString())
            changed.insert(it.key(), it.value());
    }
    return changed;
}

QString TdlgProductEdit::price() const
{
    // Read from values(), so it is empty when the price line is not editable.
    return values().value(products::PriceColumn).toString();
}

// Captions are keyed by column and trimmed, so messages name fields as the user sees them; the
// short description takes its label's text.
QHash<QString, QString> TdlgProductEdit::captions() const
{
    QHash<QString, QString> captions;
    for (const products::CardField &f : gridFields())
        captions.insert(f.column, Grid->caption(f.editLine).trimmed());
    captions.insert(QStringLiteral("product_s_desc"), cxLabel2->text());
    return captions;
}

QString TdlgProductEdit::refusal() const
{
    const QHash<QString, QString> named = captions();
    // An empty name is refused whether or not it changed, and it is checked before any column
    // rule.
    if (Grid->value(QStringLiteral("GridProductName")).toString().trimmed().isEmpty())
        return products::Text::nameEmpty(named.value(QStringLiteral("product_name")));
    // Each changed value against its column (a text's length and characters,
    // a number's digits, decimals and range), named by the caption the user
    // sees; the price cannot be negative.
    kzo::db::Connection &c = *m_data.MyConnection;
    const QVariantHash changed = changes();
    // All card fields are walked, including the memo-only description; a field without an edit
    // line is checked as several lines.
    for (const products::CardField &f : products::cardFields()) {
        if (!changed.contains(f.column))
            continue;
        const QVariant v = changed.value(f.column);
        const bool price = f.column == products::PriceColumn;
        QString why;
        if (f.kind == products::FieldKind::Text)
            why = kzo::db::refusal(c, QStringLiteral("jos_vm_product"), f.column, v.toString(), named.value(f.column),
                                   f.editLine.isEmpty() ? kzo::db::Lines::Several : kzo::db::Lines::One);
        else if (!v.isNull() || price) // every price row holds a price: an emptied one is refused
            why = kzo::db::numberRefusal(
                c, price ? QStringLiteral("jos_vm_product_price") : QStringLiteral("jos_vm_product"), f.column, v,
                named.value(f.column), price ? kzo::db::Sign::NotNegative : kzo::db::Sign::Any);
        // The first refused field in card order is the one reported.
        if (!why.isEmpty())
            return why;
    }
    return QString();
}

void TdlgProductEdit::btnSaveClick()
{
    if (m_afterLoss->waiting()) {
        // What the save that was cut short left is told first, once
        // connected again; saving again comes after.
        m_afterLoss->settle();
        return;
    }
    if (const QString why = refusal(); !why.isEmpty()) {
        ShowMessageDialog(this, why);
        return;
    }
    // The changes are taken once, so a later read-back works with exactly what was sent.
    const QVariantHash changed = changes();
    try {
        // m_read is the state the save compares against.
        products::saveCard(*m_data.MyConnection, m_read, changed, price(), captions(), m_thenRead);
    } catch (const products::ChangedMeanwhile &e) {
        ShowDbError(this, e);
        // What the rows hold now is what a next save compares with; the typing stays.
        try {
            // m_shown is not reset here, so the typed changes stay pending against the original
            // snapshot.
            m_read = products::readCard(*m_data.MyConnection, m_sku);
        } catch (const DbError &again) {
            ShowDbError(this, again);
        }
        return;
    } catch (const DbError &e) {
        if (!m_data.MyConnection->causedByLoss(e)) {
            // Refused by the server: what the rows hold is read back and
            // told. A refusal of the program's own is told as it is.
            if (e.nativeCode() == 0)
                ShowDbError(this, e);
            else
                tellWhatIsLeft(m_read, changed, price(), captions(), e);
            return;
        }
        // Cut short: the main window tells of the loss; once connected
        // again, what the rows hold is read back and told.
        m_afterLoss->wait([this, read = m_read, changed, price = price(), captions = captions()] {
            tellWhatIsLeft(read, changed, price, captions);
        });
        return;
    }
    done(1);
}

void TdlgProductEdit::tellWhatIsLeft(const products::CardRows &read, const QVariantHash &changed, const QString &price,
                                     const QHash<QString, QString> &captions, const std::optional<DbError> &refusal)
{
    kzo::db::Connection &c = *m_data.MyConnection;
    products::CardAfterLoss left;
    try {
        left = products::cardAfterLoss(c, read, changed, price, captions, refusal ? refusal->failure() : QString());
        // After a partial save the rows are read again, so a next save compares against them and
        // writes only what is still missing.
        if (!left.whole)
            m_read = products::readCard(c, m_sku); // a next save writes the rest
    } catch (const DbError &e) {
        if (c.causedByLoss(e))
            m_afterLoss->wait([=, this] { tellWhatIsLeft(read, changed, price, captions, refusal); }); // lost again
        else
            ShowDbError(this, (refusal ? *refusal : e).withAddition(products::Text::cardLeft(m_sku)));
        return;
    }
    ShowMessageDialog(this, left.message);
    // The dialog closes only when the whole card was written; otherwise it stays open for another
    // save.
    if (left.whole)
        done(1);
}

void TdlgProductEdit::cxButton2Click()
{
    reject();
}

// Overriding reject makes Escape and the window's close take this path too. For a new product, a
// failed abandon keeps the dialog open.
void TdlgProductEdit::reject()
{
    if (m_created) {
        if (!guardDb(this, [&] { products::abandonNewProduct(*m_data.MyConnection, *m_created); }))
            return;
        // Clearing these marks the new product as gone, so EditProduct's own abandon after the run
        // is skipped.
        m_created->productIds.clear();
        m_created->pictureRowCreated = false;
    }
    QDialog::reject();
}

void TdlgProductEdit::cxButton3Click()
{
    const QString file = chooseFile(this);
    if (file.isEmpty())
        return; // cancelled: nothing stored
    QImageReader reader(file);
    // Orientation metadata in the file is applied, so the image is stored the right way up.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        ShowMessageDialog(this, products::Text::PictureUnreadable);
        return;
    }
    const QByteArray jpeg = products::pictureForStorage(image);
    if (!guardDb(this, [&] {
            // The flag is set only when storing created the picture row for a product made in this
            // session.
            if (products::storePicture(*m_data.MyConnection, m_sku, jpeg) && m_created)
                m_created->pictureRowCreated = true;
        }))
        return;
    // The view changes only after the picture is stored.
    ImageEnDBView1->setPictureData(jpeg);
}

std::unique_ptr<TdlgProductEdit> createProductEdit(QWidget *owner, TMainData &data, const QString &sku,
                                                   products::NewProduct *created, bool activeMode)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgProductEdit>(data, sku, created, owner);
    // Theming skips the button font name, and the next loop sets only that font name, so the
    // buttons end up with every theme property.
    backoffice::themeDialog(dlg.get(), dlg->Panel, {dlg->btnSave, dlg->cxButton2, dlg->cxButton3}, false);
    for (kzo::ThemedButton *b : {dlg->btnSave, dlg->cxButton2, dlg->cxButton3})
        kzo::themeButton(b, t, kzo::ButtonFontName);
    kzo::setFontFamily(dlg->cxLabel2, t.ShopFont);
    kzo::setFontFamily(dlg->cxMemo1, t.ShopFont);
    kzo::setFontFamily(dlg->cxLabel1, t.ShopFont);
    // A new SKU gets its (empty) picture row at once.
    if (created && !created->pictureRowCreated)
        created->pictureRowCreated = products::ensurePictureRow(*data.MyConnection, sku);
    // A DbError from the picture row or from load reaches EditProduct's catch, which abandons the
    // new product.
    dlg->load(activeMode);
    return dlg;
}

bool EditProduct(QWidget *owner, TMainData &data, const QString &sku, products::NewProduct *created, bool activeMode,
                 const QStringList &thenRead)
{
    std::unique_ptr<TdlgProductEdit> dlg;
    try {
        dlg = createProductEdit(owner, data, sku, created, activeMode);
    } catch (const DbError &e) {
        ShowDbError(owner, e);
        // An editor that could not be built leaves no half-made product behind.
        if (created) { // the new SKU is not left half-made
            try {
                products::abandonNewProduct(*data.MyConnection, *created);
            } catch (const DbError &again) {
                ShowDbError(owner, again);
            }
        }
        return false;
    }
    dlg->m_thenRead = thenRead;
    const int result = kzo::answers::runDialog(dlg.get());
    // Save returns 1, and Cancel has already cleared productIds in reject, so only other endings
    // abandon here.
    if (result != 1 && created && !created->productIds.isEmpty()) {
        // Ended some other way than "Save" or "Cancel" (a test's answer, the system).
        guardDb(owner, [&] { products::abandonNewProduct(*data.MyConnection, *created); });
    }
    // Only a save counts as edited.
    return result == 1;
}

// ---- New product dialog

TdlgNewProduct::TdlgNewProduct(TMainData &data, const QList<products::Region> &regions, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_data(data), m_regions(regions)
{
    setObjectName(QStringLiteral("dlgNewProduct"));
    // The window has a fixed size and keeps the gradient set just below rather than the theme's.
    setFixedSize(360, 693);
    Panel = kzo::addPanel(this);
    // red 169, green 196, blue 81 down to white, as $BBGGRR values
    Panel->setGradient(0x51C4A9, 0xFFFFFF);

    cxLabel1 = kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("Create new Product"), Panel);
    cxLabel1->setFont(kzo::pixelFont(cxLabel1->font(), 20, true));
    SKUEdit = new QLineEdit(Panel);
    SKUEdit->setObjectName(QStringLiteral("SKUEdit"));
    cxLabel2 = kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Product SKU"), Panel, SKUEdit);
    lblReason = kzo::namedLabel(QStringLiteral("lblReason"), QStringLiteral("SKU already exists..."), Panel);
    lblReason->setStyleSheet(QStringLiteral("color: red"));
    lblReason->setWordWrap(true);
    lblReason->hide();
    Regions = new QListWidget(Panel);
    Regions->setObjectName(QStringLiteral("Regions"));
    cxLabel3 =
        kzo::namedLabel(QStringLiteral("cxLabel3"), QStringLiteral("Initially create in regions :"), Panel, Regions);
    for (int i = 0; i < regions.size(); ++i) {
        auto *item = new QListWidgetItem(regions.at(i).name, Regions);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        // The first region is ticked by default.
        item->setCheckState(i == 0 ? Qt::Checked : Qt::Unchecked);
    }
    cxCheckBox1 = new QCheckBox(QStringLiteral("Create AND Publish also"), Panel);
    cxCheckBox1->setObjectName(QStringLiteral("cxCheckBox1"));
    cxButton1 = kzo::namedButton(QStringLiteral("cxButton1"), QStringLiteral("Create"), Panel);
    cxButton2 = kzo::namedButton(QStringLiteral("cxButton2"), QStringLiteral("Cancel"), Panel);
    for (kzo::ThemedButton *b : {cxButton1, cxButton2})
        b->setMinimumSize(100, 30);
    cxButton1->setDefault(true);
    connect(cxButton1, &QPushButton::clicked, this, &TdlgNewProduct::cxButton1Click);
    connect(cxButton2, &QPushButton::clicked, this, &TdlgNewProduct::cxButton2Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cxButton1);
    buttons->addStretch(1);
    buttons->addWidget(cxButton2);
    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->addWidget(cxLabel1);
    layout->addSpacing(16);
    layout->addWidget(cxLabel2);
    layout->addWidget(SKUEdit);
    layout->addWidget(lblReason);
    layout->addSpacing(12);
    layout->addWidget(cxLabel3);
    layout->addWidget(Regions, 1);
    layout->addWidget(cxCheckBox1);
    layout->addSpacing(12);
    layout->addLayout(buttons);
}

void TdlgNewProduct::refuse(const QString &reason)
{
    lblReason->setText(reason);
    lblReason->show();
}

void TdlgNewProduct::cxButton1Click()
{
    const QString sku = SKUEdit->text().trimmed();
    SKUEdit->setText(sku);
    QList<products::Region> ticked;
    // List item i stands for m_regions at i; the loop stops at the shorter of the two lists.
    for (int i = 0; i < Regions->count() && i < m_regions.size(); ++i)
        if (Regions->item(i)->checkState() == Qt::Checked)
            ticked.append(m_regions.at(i));
    // Both buttons are disabled while createProduct runs and are enabled again on both the error
    // path and the normal path.
    cxButton1->setEnabled(false);
    cxButton2->setEnabled(false);
    products::Creation creation;
    try {
        creation = products::createProduct(*m_data.MyConnection, sku, ticked, cxCheckBox1->isChecked(),
                                           m_thenRead ? m_thenRead(sku) : QStringList());
    } catch (const DbError &e) {
        cxButton1->setEnabled(true);
        cxButton2->setEnabled(true);
        ShowDbError(this, e);
        return;
    }
    cxButton1->setEnabled(true);
    cxButton2->setEnabled(true);
    if (!creation.refusal.isEmpty()) {
        refuse(creation.refusal);
        // The refusal is shown in the red label. Focus goes back to the SKU only when the refusal
        // is not about the region ticks.
        if (creation.refusal != products::Text::NoRegionTicked)
            SKUEdit->setFocus();
        return;
    }
    // The created record is kept for NewProduct to return once the dialog closes with code 1.
    m_created = creation.created;
    done(1);
}

void TdlgNewProduct::cxButton2Click()
{
    done(2);
}

// In the qorshop edition with a selected region above 0, only that region is offered when it is in
// the list. Otherwise, including an id not in the list, all regions are offered.
QList<products::Region> newProductRegions(const QList<products::Region> &regions, const QString &edition,
                                          int selectedRegion)
{
    if (edition == QLatin1String("qorshop") && selectedRegion > 0) {
        for (const products::Region &r : regions)
            if (r.id == selectedRegion)
                return {r};
    }
    return regions;
}

std::unique_ptr<TdlgNewProduct> createNewProduct(QWidget *owner, TMainData &data,
                                                 const QList<products::Region> &regions)
{
    auto dlg = std::make_unique<TdlgNewProduct>(data, regions, owner);
    // The dialog's own gradient is saved before theming and put back afterwards, so the theme does
    // not override it.
    const kzo::ColorValue start = dlg->Panel->gradientStart(), stop = dlg->Panel->gradientStop();
    backoffice::themeDialog(dlg.get(), dlg->Panel, {dlg->cxButton1, dlg->cxButton2}, true);
    dlg->Panel->setGradient(start, stop); // its own colours, not the theme's
    kzo::setFontFamily(dlg->Regions, kzo::theme().ShopFont);
    return dlg;
}

std::optional<products::NewProduct> NewProduct(QWidget *owner, TMainData &data, const kzo::Session &session,
                                               const QList<products::Region> &regions,
                                               const std::function<QStringList(const QString &)> &thenRead)
{
    auto dlg = createNewProduct(owner, data, newProductRegions(regions, session.edition(), session.region()));
    dlg->m_thenRead = thenRead;
    // Only Create ends with 1; Cancel (2) or any other end returns nothing.
    if (kzo::answers::runDialog(dlg.get()) != 1)
        return std::nullopt;
    return dlg->created();
}

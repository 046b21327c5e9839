/*
 * Builds and runs three frameless product dialogs: the product detail, the large picture and the
 * product-option menu. Each constructor only lays out widgets; a create* builder themes them and
 * fills them from TMainData's shared queries, and the Show* or Choose* function runs the result
 * modally. createProductDetail rewrites data.dbQuery's SQL and leaves data.dbPictures on the
 * product's SKU, which createLargePicture then reads when given no SKU. Prices go through
 * scaledDecimal as fixed-point integers, never through floating arithmetic. The option menu's
 * dialog codes are renumbered into the caller's choices by productOptionFromResult.
 */
#include "ordering/productdialogs.h"

#include "db/query.h"
#include "platform/answers.h"
#include "platform/gridstyles.h"
#include "platform/theme.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"
#include "shell/dialogs.h"
#include "shell/maindata.h"
#include "shell/options.h"
#include "shell/session.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using kzo::addPanel;
using kzo::GradientPanel;
using kzo::namedButton;
using kzo::pixelFont;
using kzo::ThemedButton;
using kzo::db::DbError;

namespace {

// Runs the dialog that `build` makes; when reading its data fails, the error
// is shown instead and no dialog opens.
template <class Build> void runBuiltDialog(QWidget *owner, Build build)
{
    // The builder's return type, so dlg stays empty unless the builder returns; when guardDb
    // reports failure the function returns before runDialog is reached.
    decltype(build()) dlg;
    if (!guardDb(owner, [&] { dlg = build(); }))
        return;
    kzo::answers::runDialog(dlg.get());
}

// A decimal text as a whole number of 1/10^scale, rounded half away from
// zero; nullopt when the text is no number.
std::optional<qint64> scaledDecimal(const QString &text, int scale)
{
    // Optional sign, optional whole digits, optional point with digits, blanks at either end;
    // exponent forms such as "1e3" do not match and give nullopt.
    static const QRegularExpression re(QStringLiteral("^\\s*([+-]?)(\\d*)(?:\\.(\\d*))?\\s*$"));
    const auto m = re.match(text);
    // A lone "." or a bare sign matches the pattern but has no digits, so it is refused here; "5."
    // and ".5" are accepted.
    if (!m.hasMatch() || (m.captured(2).isEmpty() && m.captured(3).isEmpty()))
        return std::nullopt;
    // A "+" sign is accepted and ignored.
    const bool negative = m.captured(1) == QLatin1String("-");
    const QString whole = m.captured(2).isEmpty() ? QStringLiteral("0") : m.captured(2);
    QString fraction = m.captured(3);
    // A text with more than 15 whole digits gives nullopt.
    if (whole.size() > 15)
        return std::nullopt; // beyond any money column
    // Only the first dropped digit decides the rounding: "1.23456" at scale 4 keeps "2345", sees
    // '6' and becomes 12346. Rounding is applied to the magnitude before the sign, so "-0.00005"
    // gives -1, half away from zero.
    const bool roundUp = fraction.size() > scale && fraction.at(scale) >= QLatin1Char('5');
    // Short fractions are padded: "2.5" at scale 4 becomes fraction "5000", value 25000.
    fraction = fraction.left(scale).leftJustified(scale, QLatin1Char('0'));
    qint64 value = whole.toLongLong();
    for (int i = 0; i < scale; ++i)
        value *= 10;
    // The fraction is empty only when scale is 0.
    value += fraction.isEmpty() ? 0 : fraction.toLongLong();
    if (roundUp)
        ++value;
    return negative ? -value : value;
}

} // namespace

// ---- Product detail

TdlgProductDetail::TdlgProductDetail(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Parented to the owner's top-level window, or to none; all widgets sit on one gradient Panel
    // at a fixed size.
    setObjectName(QStringLiteral("dlgProductDetail"));
    setFixedSize(868, 584);
    Panel = addPanel(this);

    lblSKU = new QLabel(Panel);
    lblSKU->setObjectName(QStringLiteral("lblSKU"));
    lblSKU->setTextFormat(Qt::PlainText);
    lblSKU->setFont(pixelFont(lblSKU->font(), 16, true));
    lblSKU->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cxLabel1 = kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("SKU :"), Panel, lblSKU);
    cxLabel1->setFont(pixelFont(cxLabel1->font(), 16, true));
    lblName = new QLabel(Panel);
    lblName->setObjectName(QStringLiteral("lblName"));
    lblName->setTextFormat(Qt::PlainText);
    lblName->setFont(pixelFont(lblName->font(), 15));
    lblName->setWordWrap(true);
    lblName->setAccessibleName(QStringLiteral("Product name"));

    ImageView = new TPictureView(TPictureView::Fit, Panel);
    ImageView->setObjectName(QStringLiteral("ImageView"));
    ImageView->setFixedSize(401, 411);

    cxDBMemo1 = new QPlainTextEdit(Panel);
    cxDBMemo1->setObjectName(QStringLiteral("cxDBMemo1"));
    cxDBMemo1->setReadOnly(true);
    cxDBMemo1->setFixedHeight(120);
    cxLabel2 = kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Short Description"), Panel, cxDBMemo1);

    lblPrice = new QLabel(Panel);
    lblPrice->setObjectName(QStringLiteral("lblPrice"));
    lblPrice->setFont(pixelFont(lblPrice->font(), 15, true));
    lblPrice->setVisible(false);

    // One row per free field: header and cell items exist from the start so the builder can set
    // their texts by index, and each row stays hidden until it gets a caption.
    cxDBVerticalGrid1 = new QTableWidget(8, 1, Panel);
    cxDBVerticalGrid1->setObjectName(QStringLiteral("cxDBVerticalGrid1"));
    cxDBVerticalGrid1->setAccessibleName(QStringLiteral("Product details"));
    cxDBVerticalGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxDBVerticalGrid1->horizontalHeader()->setVisible(false);
    cxDBVerticalGrid1->horizontalHeader()->setStretchLastSection(true);
    cxDBVerticalGrid1->verticalHeader()->setFixedWidth(191);
    cxDBVerticalGrid1->verticalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    for (int i = 0; i < 8; ++i) {
        cxDBVerticalGrid1->setVerticalHeaderItem(i, new QTableWidgetItem);
        cxDBVerticalGrid1->setItem(i, 0, new QTableWidgetItem);
        cxDBVerticalGrid1->setRowHidden(i, true);
    }

    btnOK = namedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), Panel);
    btnOK->setFixedSize(75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *right = new QVBoxLayout;
    auto *skuRow = new QHBoxLayout;
    skuRow->addWidget(cxLabel1);
    skuRow->addWidget(lblSKU, 1);
    right->addLayout(skuRow);
    right->addWidget(lblName);
    right->addSpacing(8);
    right->addWidget(cxLabel2);
    right->addWidget(cxDBMemo1);
    right->addWidget(lblPrice);
    right->addWidget(cxDBVerticalGrid1, 1);

    auto *top = new QHBoxLayout;
    top->addWidget(ImageView, 0, Qt::AlignTop);
    top->addSpacing(16);
    top->addLayout(right, 1);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->addLayout(top, 1);
    layout->addWidget(btnOK, 0, Qt::AlignRight);

    // Neither the memo nor the grid keeps the caret.
    cxDBMemo1->installEventFilter(this);
    cxDBVerticalGrid1->installEventFilter(this);
}

bool TdlgProductDetail::eventFilter(QObject *watched, QEvent *event)
{
    // Either watched widget gaining focus hands it straight on to OK; the event is still passed to
    // the base class, not swallowed.
    if (event->type() == QEvent::FocusIn) {
        if (watched == cxDBMemo1)
            cxDBMemo1Enter();
        else if (watched == cxDBVerticalGrid1)
            cxDBVerticalGrid1Enter();
    }
    return QDialog::eventFilter(watched, event);
}

void TdlgProductDetail::cxDBMemo1Enter()
{
    btnOK->setFocus();
}

void TdlgProductDetail::cxDBVerticalGrid1Enter()
{
    btnOK->setFocus();
}

std::optional<QString> pricePerPieceText(const QVariant &productPrice)
{
    if (productPrice.isNull() || !productPrice.isValid())
        return std::nullopt; // no price row
    // Floating values are printed with six fixed decimals so scaledDecimal gets plain digits
    // rather than an exponent form; other types go through Dataset::toText.
    QString text = productPrice.typeId() == QMetaType::Double || productPrice.typeId() == QMetaType::Float
        ? QString::number(productPrice.toDouble(), 'f', 6)
        : kzo::db::Dataset::toText(productPrice);
    // Read as a currency amount (four decimals), then shown with two.
    const std::optional<qint64> currency = scaledDecimal(text, 4);
    // A text that is no number, or a price that is zero after rounding to four decimals, gives no
    // price line, the same as a NULL price.
    if (!currency || *currency == 0)
        return std::nullopt;
    const qint64 magnitude = *currency < 0 ? -*currency : *currency;
    // Rounds the four-decimal amount to cents, half away from zero on the magnitude: 12.3450 is
    // 123450, /100 gives 1234, remainder 50 lifts it to 1235, shown "12.35".
    qint64 cents = magnitude / 100;
    if (magnitude % 100 >= 50)
        ++cents;
    // The minus appears only for nonzero cents: -0.0040 is -40, rounds to 0 cents and shows "0.00"
    // without a sign.
    const QString amount = QStringLiteral("%1%2.%3")
                               .arg(*currency < 0 && cents != 0 ? QStringLiteral("-") : QString())
                               .arg(cents / 100)
                               .arg(cents % 100, 2, 10, QLatin1Char('0'));
    return QStringLiteral("Price per piece : \u20AC ") + amount;
}

std::unique_ptr<TdlgProductDetail> createProductDetail(QWidget *owner, TMainData &data, const kzo::Session &session,
                                                       const QString &productId)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgProductDetail>(owner);
    // Theme first, then contents; the grid gets the row styles before its captions are set.
    kzo::themeButton(dlg->btnOK, t);
    dlg->Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    kzo::themeFonts(dlg.get(), t);
    kzo::applyGridStyles(dlg->cxDBVerticalGrid1, kzo::StyleRows, t);

    // Captions of the free fields: the region's (or customer's) parameter row.
    const kzo::db::Query *params = data.dbParameters;
    // Without an open parameter query standing on a row, every caption is empty and all eight grid
    // rows stay hidden.
    const bool haveParams = params->isOpen() && params->recNo() >= 0;
    QStringList captions;
    for (int i = 1; i <= 8; ++i) {
        const QString column = QStringLiteral("Vrijveld%1").arg(i);
        captions << (haveParams && params->hasField(column) ? params->asString(column) : QString());
        // A caption of blanks keeps its row hidden; the row's value below is still filled in.
        if (!captions.last().trimmed().isEmpty()) {
            dlg->cxDBVerticalGrid1->verticalHeaderItem(i - 1)->setText(captions.last());
            dlg->cxDBVerticalGrid1->setRowHidden(i - 1, false);
        }
    }

    kzo::db::Query *product = data.dbQuery;
    // data.dbQuery is shared: it is closed, its filter cleared and its SQL replaced, so afterwards
    // it holds this product, not what it held before.
    product->close();
    product->setFilterSQL(QString());
    // The LEFT JOIN keeps a product without a price row; its product_price is then NULL and no
    // price line shows. The id reaches SQL only through quote.
    product->setSQL(QStringLiteral("SELECT * FROM jos_vm_product LEFT JOIN jos_vm_product_price on "
                                   "(jos_vm_product.product_id=jos_vm_product_price.product_id) where "
                                   "jos_vm_product.product_id = ")
                    + data.MyConnection->quote(productId));
    product->open();

    // A column the result does not have reads as empty text.
    const auto text = [product](const QString &field) {
        return product->hasField(field) ? product->asString(field) : QString();
    };
    const QString sku = text(QStringLiteral("product_sku"));
    dlg->lblSKU->setText(sku);
    dlg->lblName->setText(text(QStringLiteral("product_name")));
    dlg->cxDBMemo1->setPlainText(text(QStringLiteral("product_s_desc")));
    for (int i = 1; i <= 8; ++i)
        dlg->cxDBVerticalGrid1->item(i - 1, 0)->setText(text(QStringLiteral("vrijveld%1").arg(i)));

    kzo::db::Query *pictures = data.dbPictures;
    // Leaves dbPictures on this product's SKU, which a later ShowLargePicture without a SKU uses.
    pictures->setParam(QStringLiteral("sku"), sku);
    pictures->refresh();
    // No picture row: the view is cleared and hidden, so the layout gives its space to the texts.
    if (pictures->isEmpty()) {
        dlg->ImageView->clear();
        dlg->ImageView->setVisible(false);
    } else {
        dlg->ImageView->setPictureData(pictures->asBytes(QStringLiteral("picture")));
        dlg->ImageView->setVisible(true);
    }

    // The price line shows only when the user's HidePrice option is off and pricePerPieceText
    // yields a line.
    if (!optionChecked(session.userOptions(), options::HidePrice)) {
        const QVariant price = product->hasField(QStringLiteral("product_price"))
            ? product->value(QStringLiteral("product_price"))
            : QVariant();
        if (const auto line = pricePerPieceText(price)) {
            dlg->lblPrice->setText(*line);
            dlg->lblPrice->setVisible(true);
        }
    }
    return dlg;
}

void ShowProductDetail(QWidget *owner, TMainData &data, const kzo::Session &session, const QString &productId)
{
    // Capturing by reference holds because the builder runs before this call returns.
    runBuiltDialog(owner, [&] { return createProductDetail(owner, data, session, productId); });
}

// ---- Large picture

TdlgLargePicture::TdlgLargePicture(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgLargePicture"));
    setFixedSize(344, 356);
    Panel = addPanel(this);

    cxDBImage1 = new TPictureView(TPictureView::Stretch, Panel);
    cxDBImage1->setObjectName(QStringLiteral("cxDBImage1"));
    cxDBImage1->setFixedSize(321, 281);

    btnOK = namedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), Panel);
    btnOK->setFixedSize(75, 25);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(11, 12, 11, 12);
    layout->addWidget(cxDBImage1, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(btnOK, 0, Qt::AlignHCenter);
}

std::unique_ptr<TdlgLargePicture> createLargePicture(QWidget *owner, TMainData &data, const QString &sku)
{
    kzo::db::Query *pictures = data.dbPictures;
    // With an empty SKU, dbPictures is used wherever it already stands.
    if (!sku.isEmpty()) {
        pictures->setParam(QStringLiteral("sku"), sku);
        pictures->refresh();
    }
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgLargePicture>(owner);
    dlg->Panel->setGradient(t.ColorStatusStart, t.ColorGradientStop);
    kzo::themeButton(dlg->btnOK, t);
    // Without an open query standing on a row the picture view is left empty.
    if (pictures->isOpen() && pictures->recNo() >= 0)
        dlg->cxDBImage1->setPictureData(pictures->asBytes(QStringLiteral("picture")));
    return dlg;
}

void ShowLargePicture(QWidget *owner, TMainData &data, const QString &sku)
{
    runBuiltDialog(owner, [&] { return createLargePicture(owner, data, sku); });
}

// ---- Product options

TdlgProductOptions::TdlgProductOptions(QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgProductOptions"));
    setFixedSize(436, 374);
    Panel = addPanel(this);

    btnProductDetails = namedButton(QStringLiteral("btnProductDetails"), QStringLiteral("Product Details"), Panel);
    btnStockReport = namedButton(QStringLiteral("btnStockReport"), QStringLiteral("Stock Report"), Panel);
    btnRankingReport = namedButton(QStringLiteral("btnRankingReport"), QStringLiteral("Product Ranking Report"), Panel);
    btnOrderDetailReport =
        namedButton(QStringLiteral("btnOrderDetailReport"), QStringLiteral("Product-Order Detail Report"), Panel);
    btnProductRequests = namedButton(QStringLiteral("btnProductRequests"),
                                     QStringLiteral("New Product (SKU) requests and statuses"), Panel);
    btnBack = namedButton(QStringLiteral("btnBack"), QStringLiteral("Back (F5)"), Panel);

    auto *layout = new QVBoxLayout(Panel);
    layout->setContentsMargins(37, 24, 12, 12);
    layout->setSpacing(12);
    for (ThemedButton *b :
         {btnProductDetails, btnStockReport, btnRankingReport, btnOrderDetailReport, btnProductRequests}) {
        b->setFixedSize(361, 49);
        b->setFont(pixelFont(b->font(), 16));
        layout->addWidget(b, 0, Qt::AlignLeft);
    }
    // Hidden, so the user cannot click it; result 6 still comes through btnProductRequestsClick.
    btnProductRequests->setVisible(false);
    layout->addStretch(1);
    btnBack->setFixedSize(75, 25);
    layout->addWidget(btnBack, 0, Qt::AlignRight);

    // The dialog codes follow no button order (1, 3, 2, 5, 4, 6); productOptionFromResult turns
    // them into the caller's numbering.
    connect(btnProductDetails, &QPushButton::clicked, this, [this] { done(1); });
    connect(btnStockReport, &QPushButton::clicked, this, [this] { done(3); });
    connect(btnRankingReport, &QPushButton::clicked, this, [this] { done(2); });
    connect(btnOrderDetailReport, &QPushButton::clicked, this, [this] { done(5); });
    connect(btnProductRequests, &QPushButton::clicked, this, &TdlgProductOptions::btnProductRequestsClick);
    connect(btnBack, &QPushButton::clicked, this, [this] { done(4); });
}

void TdlgProductOptions::Action1Execute()
{
    btnBack->click();
}

void TdlgProductOptions::btnProductRequestsClick()
{
    done(6);
}

void TdlgProductOptions::keyPressEvent(QKeyEvent *event)
{
    // Both keys go through Back, ending with result 4 and so choice 0; Escape is taken here before
    // QDialog's own reject.
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_F5) {
        Action1Execute();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int productOptionFromResult(int dialogResult)
{
    // For example Stock Report closes with 3 and is returned as 2; Back (4) and any other code,
    // such as 0 for a rejected dialog, give 0.
    switch (dialogResult) {
    case 1: return 1;  // product screen
    case 3: return 2;  // stock list
    case 2: return 3;  // ranking
    case 5: return 4;  // product-order detail
    case 6: return 5;  // product requests, opened by the dialog
    default: return 0; // "Back (F5)" (4) or closed otherwise
    }
}

std::unique_ptr<TdlgProductOptions> createProductOptions(QWidget *owner)
{
    const kzo::TTheme &t = kzo::theme();
    auto dlg = std::make_unique<TdlgProductOptions>(owner);
    for (ThemedButton *b : {dlg->btnProductDetails, dlg->btnStockReport, dlg->btnRankingReport,
                            dlg->btnOrderDetailReport, dlg->btnBack, dlg->btnProductRequests})
        kzo::themeButton(b, t);
    dlg->Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    // The menu opens with Product Details as the focused button.
    dlg->btnProductDetails->setFocus();
    return dlg;
}

int ChooseProductOption(QWidget *owner)
{
    auto dlg = createProductOptions(owner);
    // The raw dialog code never reaches the caller; only 0..5 does.
    return productOptionFromResult(kzo::answers::runDialog(dlg.get()));
}

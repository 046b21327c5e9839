/*
 * The PDF export options dialog. It shows a page range (all pages, or from/to spin boxes) and the
 * document's title and creator. options() turns the widgets back into a PdfExportOptions, and
 * askPdfExportOptions runs the dialog and returns the options only when it is accepted.
 */
#include "backoffice/pdfexportdialog.h"

#include "backoffice/dialogrun.h"
#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace reports {

using kzo::namedButton;
using kzo::namedLabel;

namespace {

// Builds a page spin box limited to 1..pages. A page count of 0 still gives the range 1..1, and
// the start value is clamped into it, so 7 on a 5-page report shows 5.
QSpinBox *pageBox(const QString &name, int pages, int value, QWidget *parent)
{
    auto *box = new QSpinBox(parent);
    box->setObjectName(name);
    box->setRange(1, qMax(1, pages));
    box->setValue(qBound(1, value, qMax(1, pages)));
    return box;
}

} // namespace

TdlgPdfExportOptions::TdlgPdfExportOptions(int pages, const PdfExportOptions &options, QWidget *owner)
    : QDialog(owner ? owner->window() : nullptr)
{
    setObjectName(QStringLiteral("dlgPdfExportOptions"));
    setWindowTitle(QStringLiteral("PDF Export Options"));
    Panel = kzo::addPanel(this);

    auto *rangeLabel = namedLabel(QStringLiteral("lblPageRange"), QStringLiteral("Page range"), Panel);
    rangeLabel->setFont(kzo::pixelFont(rangeLabel->font(), 14, true));
    rbAllPages = new QRadioButton(QStringLiteral("All pages (%1)").arg(pages), Panel);
    rbAllPages->setObjectName(QStringLiteral("rbAllPages"));
    rbPageRange = new QRadioButton(QStringLiteral("Pages"), Panel);
    rbPageRange->setObjectName(QStringLiteral("rbPageRange"));
    auto *group = new QButtonGroup(this);
    group->addButton(rbAllPages);
    group->addButton(rbPageRange);
    // The range choice is preselected only when the options name a narrower span. With 10 pages,
    // first 1 and last 0 gives all pages, while first 1 and last 4 gives the range.
    const bool range = options.firstPage > 1 || (options.lastPage > 0 && options.lastPage < pages);
    (range ? rbPageRange : rbAllPages)->setChecked(true);
    edtFromPage = pageBox(QStringLiteral("edtFromPage"), pages, options.firstPage, Panel);
    // A lastPage of 0 means "to the end", so the to-box starts on the last page.
    edtToPage = pageBox(QStringLiteral("edtToPage"), pages, options.lastPage > 0 ? options.lastPage : pages, Panel);
    auto *fromLabel = namedLabel(QStringLiteral("lblFromPage"), QStringLiteral("from"), Panel, edtFromPage);
    auto *toLabel = namedLabel(QStringLiteral("lblToPage"), QStringLiteral("to"), Panel, edtToPage);
    // Typing a page chooses the range; the range never runs backwards.
    for (QSpinBox *box : {edtFromPage, edtToPage})
        connect(box, &QSpinBox::valueChanged, rbPageRange, [this] { rbPageRange->setChecked(true); });
    // Raising "from" above "to" pulls "to" up: from 5 with to 3 makes to 5.
    connect(edtFromPage, &QSpinBox::valueChanged, edtToPage, [this](int from) {
        if (edtToPage->value() < from)
            edtToPage->setValue(from);
    });
    // Lowering "to" below "from" pulls "from" down, so from never exceeds to.
    connect(edtToPage, &QSpinBox::valueChanged, edtFromPage, [this](int to) {
        if (edtFromPage->value() > to)
            edtFromPage->setValue(to);
    });

    auto *infoLabel = namedLabel(QStringLiteral("lblDocumentInfo"), QStringLiteral("Document information"), Panel);
    infoLabel->setFont(rangeLabel->font());
    edtTitle = new QLineEdit(options.title, Panel);
    edtTitle->setObjectName(QStringLiteral("edtTitle"));
    edtTitle->setMinimumWidth(360);
    edtCreator = new QLineEdit(options.creator, Panel);
    edtCreator->setObjectName(QStringLiteral("edtCreator"));
    auto *titleLabel = namedLabel(QStringLiteral("lblTitle"), QStringLiteral("Title :"), Panel, edtTitle);
    auto *creatorLabel = namedLabel(QStringLiteral("lblCreator"), QStringLiteral("Creator :"), Panel, edtCreator);

    btnOK = namedButton(QStringLiteral("btnOK"), QStringLiteral("OK"), Panel);
    btnCancel = namedButton(QStringLiteral("btnCancel"), QStringLiteral("Cancel"), Panel);
    for (kzo::ThemedButton *b : {btnOK, btnCancel})
        b->setMinimumSize(110, 27);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *pagesRow = new QHBoxLayout;
    pagesRow->addWidget(rbPageRange);
    pagesRow->addWidget(fromLabel);
    pagesRow->addWidget(edtFromPage);
    pagesRow->addWidget(toLabel);
    pagesRow->addWidget(edtToPage);
    pagesRow->addStretch(1);
    auto *info = new QGridLayout;
    info->addWidget(titleLabel, 0, 0);
    info->addWidget(edtTitle, 0, 1);
    info->addWidget(creatorLabel, 1, 0);
    info->addWidget(edtCreator, 1, 1);
    info->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto *lay = new QVBoxLayout(Panel);
    lay->setContentsMargins(24, 16, 24, 16);
    lay->setSpacing(8);
    lay->addWidget(rangeLabel);
    lay->addWidget(rbAllPages);
    lay->addLayout(pagesRow);
    lay->addSpacing(8);
    lay->addWidget(infoLabel);
    lay->addLayout(info);
    lay->addSpacing(8);
    lay->addLayout(buttons);
    // The dialog themes itself, including the shop font, so askPdfExportOptions needs no theming
    // step.
    backoffice::themeDialog(this, Panel, {btnOK, btnCancel}, true);
}

PdfExportOptions TdlgPdfExportOptions::options() const
{
    PdfExportOptions o;
    // With all pages chosen, the defaults stay: first page 1 and last page 0, meaning the whole
    // report.
    if (rbPageRange->isChecked()) {
        o.firstPage = edtFromPage->value();
        o.lastPage = edtToPage->value();
    }
    o.title = edtTitle->text();
    o.creator = edtCreator->text();
    return o;
}

std::optional<PdfExportOptions> askPdfExportOptions(QWidget *owner, int pages, const PdfExportOptions &options)
{
    TdlgPdfExportOptions dialog(pages, options, owner);
    // Any result other than Accepted, including Cancel or closing the window, yields no options.
    if (kzo::answers::runDialog(&dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.options();
}

} // namespace reports

/*
 * Shows reports in a modal print preview and keeps the printer and paper picked in the printer
 * set-up for later print jobs. showReportPreview puts the report on the chosen paper and lets
 * answers::ask take the question first; only when it gives no answer does it build the window with
 * createReportPreview and run it. The ReportPreview dialog holds its own copy of the report and a
 * high-resolution printer set to the report's page layout and the chosen printer. Its preview
 * widget gets its pages by calling Report::render on that printer, and its outline comes from a
 * separate Report::layout on the same printer. g_printerChoice is the shared state: printerSetup
 * writes it, and onChosenPaper and applyPrinterChoice read it.
 */
#include "platform/report.h"

#include "platform/answers.h"

#include <QAction>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScreen>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kzo {

namespace {

// Empty until a choice is set; after that, every later call to onChosenPaper and
// applyPrinterChoice reads it.
std::optional<PrinterChoice> g_printerChoice;

// The preview window: a tool bar (print, page navigation, zoom), an outline
// of the groups and their pages, and the pages one at a time.
class ReportPreview : public QDialog
{
public:
    ReportPreview(QWidget *owner, const Report &report)
        : QDialog(owner), m_report(report), m_printer(QPrinter::HighResolution)
    {
        setObjectName(QStringLiteral("ReportPreview"));
        setWindowTitle(report.title.isEmpty() ? tr("Print Preview") : report.title);
        setWindowFlag(Qt::WindowMaximizeButtonHint);
        // The layout is set first, and the chosen printer and paper are applied after it. A valid
        // chosen page size therefore replaces the report's own, while the orientation and margins
        // still come from the report.
        m_printer.setPageLayout(report.pageLayout());
        m_printer.setFullPage(false);
        applyPrinterChoice(m_printer);
        if (!report.title.isEmpty())
            m_printer.setDocName(report.title);

        m_view = new QPrintPreviewWidget(&m_printer, this);
        m_view->setObjectName(QStringLiteral("PreviewPages"));
        m_view->setViewMode(QPrintPreviewWidget::SinglePageView);
        m_view->setZoomMode(QPrintPreviewWidget::FitInView);
        // The widget asks for pages whenever it needs them, including when m_view->print() prints.
        // Each time, the whole report is rendered onto the printer it passes.
        connect(m_view, &QPrintPreviewWidget::paintRequested, this,
                [this](QPrinter *printer) { m_report.render(printer); });

        m_outline = new QTreeWidget(this);
        m_outline->setObjectName(QStringLiteral("PreviewOutline"));
        m_outline->setHeaderHidden(true);
        m_outline->setAccessibleName(tr("Pages"));
        // Qt::UserRole holds a 1-based page number. Group items hold their group's first page, so
        // selecting one jumps there; items without a positive number are ignored.
        connect(m_outline, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
            if (item && item->data(0, Qt::UserRole).toInt() > 0)
                m_view->setCurrentPage(item->data(0, Qt::UserRole).toInt());
        });

        auto *bar = new QToolBar(this);
        bar->setObjectName(QStringLiteral("PreviewTools"));
        QAction *print = bar->addAction(tr("&Print..."), this, &ReportPreview::print);
        print->setObjectName(QStringLiteral("actPrint"));
        print->setShortcut(QKeySequence::Print);
        bar->addSeparator();
        bar->addAction(tr("First"), this, [this] { m_view->setCurrentPage(1); });
        // The previous and next steps are clamped to the range 1..pageCount.
        bar->addAction(tr("Previous"), this,
                       [this] { m_view->setCurrentPage(std::max(1, m_view->currentPage() - 1)); });
        m_pageLabel = new QLabel(this);
        bar->addWidget(m_pageLabel);
        bar->addAction(tr("Next"), this,
                       [this] { m_view->setCurrentPage(std::min(m_view->pageCount(), m_view->currentPage() + 1)); });
        bar->addAction(tr("Last"), this, [this] { m_view->setCurrentPage(m_view->pageCount()); });
        bar->addSeparator();
        bar->addAction(tr("Whole page"), this, [this] { m_view->fitInView(); });
        bar->addAction(tr("Page width"), this, [this] { m_view->fitToWidth(); });
        bar->addAction(tr("Zoom in"), this, [this] { m_view->zoomIn(); });
        bar->addAction(tr("Zoom out"), this, [this] { m_view->zoomOut(); });
        bar->addSeparator();
        QAction *close = bar->addAction(tr("&Close"), this, &QDialog::accept);
        close->setObjectName(QStringLiteral("actClose"));
        connect(m_view, &QPrintPreviewWidget::previewChanged, this, &ReportPreview::updatePageLabel);

        auto *split = new QSplitter(this);
        split->addWidget(m_outline);
        split->addWidget(m_view);
        split->setStretchFactor(1, 1);
        // The outline starts at about 180 pixels wide and the pages at 900; the stretch factor
        // gives any extra width to the pages.
        split->setSizes({180, 900});
        auto *lay = new QVBoxLayout(this);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->setSpacing(0);
        lay->addWidget(bar);
        lay->addWidget(split, 1);

        fillOutline();
    }

private:
    void fillOutline()
    {
        // Laid out on the same printer that render paints on, so the outline's page numbers match
        // the pages in the view.
        const QList<Report::Page> pages = m_report.layout(&m_printer);
        QTreeWidgetItem *groupItem = nullptr;
        // -2 is never a group (groups are -1 or 0 and up), so the first page that has a group
        // always opens a group item.
        int lastGroup = -2;
        for (int i = 0; i < pages.size(); ++i) {
            const int g = pages[i].group;
            QTreeWidgetItem *parent = nullptr;
            // Example: with captions and page groups [0,0,1,-1], group 0's item goes to page 1 and
            // holds Page 1 and Page 2, group 1's item holds Page 3, and Page 4 sits at the top
            // level. A group that comes back after another gets a new item.
            if (m_report.groupCaption && g >= 0) {
                if (g != lastGroup) {
                    groupItem = new QTreeWidgetItem(m_outline, {m_report.groupCaption(g)});
                    groupItem->setData(0, Qt::UserRole, i + 1);
                    groupItem->setExpanded(true);
                }
                parent = groupItem;
            }
            lastGroup = g;
            auto *item = parent ? new QTreeWidgetItem(parent, {tr("Page %1").arg(i + 1)})
                                : new QTreeWidgetItem(m_outline, {tr("Page %1").arg(i + 1)});
            item->setData(0, Qt::UserRole, i + 1);
        }
    }

    void updatePageLabel()
    {
        m_pageLabel->setText(tr(" Page %1 of %2 ").arg(m_view->currentPage()).arg(m_view->pageCount()));
    }

    void print()
    {
        // The dialog edits m_printer itself, so the printer, copies and range chosen there apply
        // to m_view->print, which repaints through paintRequested.
        QPrintDialog dlg(&m_printer, this);
        dlg.setWindowTitle(tr("Print"));
        if (dlg.exec() == QDialog::Accepted)
            m_view->print();
    }

    Report m_report;
    QPrinter m_printer;
    QPrintPreviewWidget *m_view;
    QTreeWidget *m_outline;
    QLabel *m_pageLabel;
};

} // namespace

std::optional<PrinterChoice> printerChoice()
{
    return g_printerChoice;
}

void setPrinterChoice(const std::optional<PrinterChoice> &choice)
{
    g_printerChoice = choice;
}

Report onChosenPaper(const Report &report)
{
    // Only the page size is replaced, and only by a valid one. Applying it twice gives the same
    // result, so the second call from createReportPreview changes nothing.
    Report r = report;
    if (g_printerChoice && g_printerChoice->pageSize.isValid())
        r.pageSize = g_printerChoice->pageSize;
    return r;
}

void applyPrinterChoice(QPrinter &printer)
{
    // With no choice set, the printer keeps whatever it was already set to.
    if (!g_printerChoice)
        return;
    if (!g_printerChoice->printerName.isEmpty())
        printer.setPrinterName(g_printerChoice->printerName);
    if (g_printerChoice->pageSize.isValid())
        printer.setPageSize(g_printerChoice->pageSize);
}

void printerSetup(QWidget *owner)
{
    QPrinter printer(QPrinter::HighResolution);
    // The dialog opens on the previous choice, if any.
    applyPrinterChoice(printer);
    QPrintDialog dlg(&printer, owner);
    dlg.setWindowTitle(QObject::tr("Printer Setup"));
    dlg.setOptions(QAbstractPrintDialog::PrintShowPageSize);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // Only an accepted dialog replaces the choice; a cancel keeps the earlier one.
    setPrinterChoice(PrinterChoice{printer.printerName(), printer.pageLayout().pageSize()});
}

void showReportPreview(QWidget *owner, const Report &chosenReport)
{
    const Report report = onChosenPaper(chosenReport);
    // The report is offered to answers::ask first; when it answers, no window is shown.
    answers::Question question{answers::ReportPreview};
    question.report = &report;
    if (answers::ask(question))
        return;
    const std::unique_ptr<QDialog> dlg = createReportPreview(owner, report);
    dlg->exec();
}

std::unique_ptr<QDialog> createReportPreview(QWidget *owner, const Report &report)
{
    auto dlg = std::make_unique<ReportPreview>(owner, onChosenPaper(report));
    // Maximised where a window manager does it; elsewhere (or until it does)
    // the window still covers most of the screen instead of its small size hint.
    const QScreen *screen = owner ? owner->screen() : QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // The window covers 90% of the screen's available area, centred. For example, a 1920x1040
        // area gives 1728x936 at an offset of (96, 52).
        const QSize size = area.size() * 0.9;
        dlg->setGeometry(QRect(
            area.topLeft() + QPoint((area.width() - size.width()) / 2, (area.height() - size.height()) / 2), size));
    }
    // The maximised state is added on top of the geometry set above.
    dlg->setWindowState(dlg->windowState() | Qt::WindowMaximized);
    return dlg;
}

} // namespace kzo

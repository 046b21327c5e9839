/*
 * Turns a screen's report grid into a printable kzo::Report and sends it to a printer, a
 * spreadsheet or PDF file, or a mail. report() builds the report from the grid's columns, footer
 * and model plus the layout callback, and print, savePdf and the PDF mail go through it, while
 * spreadsheets are written straight from the grid model. m_title is shared state: savePdf and mail
 * set it before a PDF is built, and report() falls back to the layout's caption while it is empty.
 * An SMTP mail shows a patience notice while it is sent and removes its temporary file afterwards;
 * a file handed to the desktop client is kept until exit.
 */
#include "backoffice/reportactions.h"

#include "backoffice/reportgrid.h"
#include "db/dberror.h"
#include "platform/answers.h"
#include "platform/installation.h"
#include "platform/mail.h"
#include "platform/plainmessage.h"
#include "platform/savefile.h"
#include "shell/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTableView>

namespace reports {

namespace {

// Lets pending paint and other non-input events run so the notice is drawn, while clicks and key
// presses stay queued until a later unflagged call.
void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Hides the patience notice however the block is left.
struct PatienceNotice
{
    bool shown = false;
    void show()
    {
        dlgPatience()->show();
        dlgPatience()->raise();
        shown = true;
        processEvents();
    }
    // Only a notice this object showed is hidden; events are pumped either way so the screen
    // catches up before the caller goes on.
    ~PatienceNotice()
    {
        if (shown)
            dlgPatience()->hide();
        processEvents();
    }
};

// Counting pages and writing the file use this same resolution, so both lay the report out alike.
constexpr int kPdfResolution = 300;

// The pages of the report as a PDF file lays it out.
int pdfPageCount(const kzo::Report &rep)
{
    // Lays the report out into a throwaway in-memory PDF only to count the pages that layout
    // produces.
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setResolution(kPdfResolution);
    writer.setPageLayout(rep.pageLayout());
    return int(rep.layout(&writer).size());
}

} // namespace

ReportActions::ReportActions(ReportGrid *grid, QWidget *owner, std::function<ReportLayout()> layout)
    : QObject(owner), m_grid(grid), m_owner(owner), m_layout(std::move(layout))
{
    setObjectName(QStringLiteral("ReportActions"));
}

kzo::Report ReportActions::report() const
{
    // The layout callback is asked anew on every call, so caption, row height and creator follow
    // the screen's current state.
    const ReportLayout l = m_layout();
    kzo::TableReportOptions options;
    options.title = m_title;
    options.rowHeight = l.rowHeight;
    const ReportColumns &columns = m_grid->columns();
    for (int i = 0; i < columns.size(); ++i) {
        const ReportColumn &c = columns[i];
        kzo::TableReportColumn printed;
        printed.modelColumn = i;
        // A picture column is at least 1.4 row heights wide; with a 6 mm row the minimum is 8.4,
        // so a picture column printed 14 wide stays 14.
        printed.width = c.isPicture() ? qMax(c.printWidth, l.rowHeight * 1.4) : c.printWidth;
        printed.alignment = c.printAlignment;
        printed.picture = c.isPicture();
        // Footer texts are taken by column index, and are empty when the grid has no footer.
        printed.footer = m_grid->footer() ? m_grid->footer()->text(i) : QString();
        options.columns << printed;
    }
    // The report keeps the pictures it prints; the grid holds those on screen only.
    const ReportGrid::PicturesOfShownRows pictures(*m_grid);
    kzo::Report rep = kzo::tableReport(*m_grid->view()->model(), options);
    rep.orientation = QPageLayout::Landscape;
    rep.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    rep.title = m_title.isEmpty() ? l.caption : m_title;
    rep.creator = l.creator;
    return rep;
}

void ReportActions::print()
{
    kzo::Report rep;
    // The report is built inside guardDb; when guardDb returns false the print stops before any
    // dialog.
    if (!guardDb(m_owner, [&] { rep = report(); }))
        return;
    kzo::answers::Question question{kzo::answers::ReportPrint};
    question.report = &rep;
    // A true answer from kzo::answers::ask ends the print here, without the print dialog.
    if (kzo::answers::ask(question))
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(rep.pageLayout());
    printer.setDocName(rep.title);
    printer.setCreator(rep.creator);
    QPrintDialog dialog(&printer, m_owner);
    if (dialog.exec() != QDialog::Accepted)
        return;
    kzo::printReport(rep, &printer);
}

void ReportActions::writeXlsx(const QString &path, bool shownTexts) const
{
    const ReportLayout l = m_layout();
    QList<kzo::XlsxColumn> columns = sheetColumns(m_grid->columns());
    QList<kzo::XlsxKind> kinds;
    // With shownTexts every column is written as text; kinds is filled in column order so
    // modelRows converts each cell by the kind of its sheet column.
    for (kzo::XlsxColumn &c : columns) {
        if (shownTexts)
            c.kind = kzo::XlsxKind::Text;
        kinds << c.kind;
    }
    kzo::writeXlsx(path, l.sheetName, columns,
                   kzo::modelRows(*m_grid->view()->model(), sheetColumnNumbers(m_grid->columns()), kinds));
}

void ReportActions::writePdf(const QString &path, const std::optional<PdfExportOptions> &options) const
{
    writeReportPdf(path, report(), options);
}

// The report is taken by value, so the options' title and creator change only this copy.
void ReportActions::writeReportPdf(const QString &path, kzo::Report rep, const std::optional<PdfExportOptions> &options)
{
    if (options) {
        // The document's properties; the printed heading stays the report title.
        rep.title = options->title;
        rep.creator = options->creator;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw kzo::XlsxError(QStringLiteral("The file %1 cannot be written: %2")
                                 .arg(QDir::toNativeSeparators(path), file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(rep.title);
        writer.setCreator(rep.creator);
        writer.setResolution(kPdfResolution);
        // Without options the page range is 1 to 0, the same pair savePdf proposes in its dialog.
        rep.render(&writer, options ? options->firstPage : 1, options ? options->lastPage : 0);
    }
    // A partly written file is closed and removed, so a failed export leaves nothing at the path;
    // the error is an XlsxError so callers catch one type for both formats.
    if (file.error() != QFileDevice::NoError) {
        const QString err = file.errorString();
        file.close();
        file.remove();
        throw kzo::XlsxError(
            QStringLiteral("The file %1 could not be written completely: %2").arg(QDir::toNativeSeparators(path), err));
    }
}

QString ReportActions::saveXlsx(const QString &proposedName)
{
    const QString chosen = kzo::askSaveFile(m_owner, proposedName, {QStringLiteral("*.XLSX")}, QString());
    if (chosen.isEmpty())
        return QString();
    // An empty return means nothing was saved, whether the dialog was cancelled or writing failed.
    const QString path = kzo::withXlsxExtension(chosen);
    try {
        writeXlsx(path, false);
    } catch (const kzo::XlsxError &e) {
        ShowMessageDialog(m_owner, e.message());
        return QString();
    }
    return path;
}

QString ReportActions::savePdf(const QString &title)
{
    const QString proposedName = safeFilePart(title) + extensionOf(ReportFile::Pdf);
    // The title stays set after the save, so later prints and mails carry it too.
    m_title = title;
    kzo::Report rep;
    if (!guardDb(m_owner, [&] {
            rep = report(); // read once: the page count and the file come from it
        }))
        return QString();
    // The page count and the proposed title and creator come from the one report that is later
    // written.
    const auto options = askPdfExportOptions(m_owner, pdfPageCount(rep), {1, 0, rep.title, rep.creator});
    if (!options)
        return QString();
    const QString chosen =
        kzo::askSaveFile(m_owner, proposedName, {QStringLiteral("PDF files (*.pdf)")}, QStringLiteral("pdf"));
    if (chosen.isEmpty())
        return QString();
    try {
        writeReportPdf(chosen, rep, options);
    } catch (const kzo::XlsxError &e) {
        ShowMessageDialog(m_owner, e.message());
        return QString();
    }
    return chosen;
}

bool ReportActions::mailFrom(QAbstractButton *button, bool greyFirst, ReportFile kind, const ReportMail &mail,
                             const std::function<MailRoute()> &route)
{
    if (greyFirst)
        button->setEnabled(false);
    // Lets the greyed button repaint before the route is read.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    MailRoute to;
    try {
        to = route();
    } catch (const kzo::db::DbError &e) {
        ShowDbError(m_owner, e);
        // The button is enabled again on every way out, including when it was not greyed first.
        button->setEnabled(true);
        return false;
    }
    const bool sent = this->mail(kind, mail, to);
    button->setEnabled(true);
    return sent;
}

bool ReportActions::mail(ReportFile kind, const ReportMail &mail, const MailRoute &route)
{
    const QString path = QDir(kzo::mailTempFolder()).filePath(mail.fileStem + extensionOf(kind));
    try {
        if (kind == ReportFile::Pdf) {
            // A PDF needs the title before writing because report() reads m_title; writeXlsx does
            // not use it, so the spreadsheet sets it afterwards.
            m_title = mail.title;
            writePdf(path);
        } else {
            writeXlsx(path, true);
            m_title = mail.title;
        }
    } catch (const kzo::XlsxError &e) {
        ShowMessageDialog(m_owner, e.message());
        return false;
    } catch (const kzo::db::DbError &e) {
        ShowDbError(m_owner, e);
        return false;
    }

    kzo::MailMessage message;
    message.senderName = QString::fromLatin1(kReportSenderName);
    message.senderAddress = route.senderAddress;
    message.recipient = route.recipient;
    message.subject = mail.subject;
    message.text = mail.text;
    message.attachment = path;

    if (!route.smtp) {
        try {
            kzo::openInMailClient(message);
        } catch (const kzo::MailError &e) {
            // The handed-over file is removed when the mail client cannot be opened, since nothing
            // will read it.
            QFile::remove(path);
            ShowMessageDialog(m_owner, e.message());
            return false;
        }
        // The mail client reads the file after xdg-email has returned.
        kzo::deleteAtExit(path);
        return true;
    }

    // The failure is collected inside the block so the patience notice is hidden before any
    // message dialog appears.
    QString failure;
    {
        PatienceNotice notice;
        notice.show();
        try {
            kzo::SmtpServer server = kzo::installationSmtpServer();
            server.timeoutSeconds = route.timeoutSeconds;
            // The address checks run inside the try, after the server settings are read, so a
            // missing address reaches the user by the same path as a send failure.
            if (route.senderAddress.trimmed().isEmpty())
                throw kzo::MailError(
                    QStringLiteral("The region's parameters name no sender address for report mails."));
            if (route.recipient.trimmed().isEmpty())
                throw kzo::MailError(QStringLiteral("Your account has no e-mail address to send the report to."));
            kzo::sendSmtp(server, message);
        } catch (const kzo::MailError &e) {
            failure = e.message();
        } catch (const kzo::InstallationError &e) {
            failure = e.message();
        }
        // After a send or a caught failure the temporary file is removed.
        QFile::remove(path);
    }
    if (!failure.isEmpty()) {
        ShowMessageDialog(m_owner, failure);
        return false;
    }
    kzo::plainMessage(m_owner, QStringLiteral("Your email has been dispatched. "));
    return true;
}

} // namespace reports

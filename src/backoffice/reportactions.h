#pragma once

// The report actions of the stock list and the product-order detail: print
// the grid (print dialog), save it as a spreadsheet or a PDF file, and mail
// it as either by SMTP or through the desktop mail client.

#include "backoffice/pdfexportdialog.h"
#include "backoffice/reportnames.h"
#include "platform/report.h"
#include "platform/xlsx.h"

#include <QObject>
#include <functional>

class QAbstractButton;
class QWidget;

namespace reports {

class ReportGrid;

// How a screen's grid is printed and written; the columns are the grid's.
struct ReportLayout
{
    QString caption;     // the document's name (print job, PDF) while no title is set
    QString creator;     // the PDF's creator
    qreal rowHeight = 6; // millimetres
    QString sheetName;
};

// Who a mail goes to and how.
struct MailRoute
{
    bool smtp = false; // by SMTP (else the desktop mail client)
    int timeoutSeconds = 60;
    QString senderAddress;
    QString recipient;
};

class ReportActions : public QObject
{
    Q_OBJECT
public:
    ReportActions(ReportGrid *grid, QWidget *owner, std::function<ReportLayout()> layout);

    // The report title, printed above the list; empty until a PDF save or a
    // mail sets it.
    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }

    // The report of the grid's rows as shown (sorted, filtered), with the
    // title. Throws kzo::db::DbError when the pictures cannot be read.
    kzo::Report report() const;

    // Print dialog, then prints.
    void print();
    // Save dialogs (for a PDF the export options first); a cancelled dialog
    // writes nothing. Returns the written path. A PDF proposes its title as
    // the file name.
    QString saveXlsx(const QString &proposedName);
    QString savePdf(const QString &title);

    // Writes the files (no dialog); throw on failure (kzo::XlsxError, and
    // kzo::db::DbError for the PDF's pictures). The PDF holds the pages and
    // document information of `options`, all pages without them.
    void writeXlsx(const QString &path, bool shownTexts) const;
    void writePdf(const QString &path, const std::optional<PdfExportOptions> &options = std::nullopt) const;

    // Writes the file into the mail folder, sends or hands it over, and
    // cleans up: the SMTP copy is deleted whatever happens, a copy handed to
    // the mail client when the program ends. A failure is shown with its
    // message. Returns whether the mail went out.
    bool mail(ReportFile kind, const ReportMail &mail, const MailRoute &route);
    // A mail button's click: `button` is greyed while the mail goes out
    // (from the start when `greyFirst`), the route is read (a database error
    // is shown and nothing is sent), then the mail goes as `mail` does.
    bool mailFrom(QAbstractButton *button, bool greyFirst, ReportFile kind, const ReportMail &mail,
                  const std::function<MailRoute()> &route);

private:
    static void writeReportPdf(const QString &path, kzo::Report rep, const std::optional<PdfExportOptions> &options);

    ReportGrid *m_grid;
    QWidget *m_owner;
    std::function<ReportLayout()> m_layout;
    QString m_title;
};

} // namespace reports

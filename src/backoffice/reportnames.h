#pragma once

// File names, report titles, subjects and mail texts of the report actions
// of the stock list and the product-order detail: no widgets.

#include <QDate>
#include <QDateTime>
#include <QString>

namespace reports {

enum class ReportFile {
    Xlsx,
    Pdf
};

// "dd-mm-yyyy hhmmss" of a local time.
QString timeStamp(const QDateTime &localTime);

// A region name or SKU made fit for a file name: folder separators and the
// characters a file system refuses become "-"; a "." stays.
QString safeFilePart(const QString &text);

// The extension of each kind, with its ".".
QString extensionOf(ReportFile kind);

// What a mail action writes and sends.
struct ReportMail
{
    QString fileStem; // the file name without folder and extension (made safe)
    QString title;    // the report title set for this and later prints
    QString subject;
    QString text; // the mail text
};

// ---- Stock list (R: the region box's text) ----
QString stockListSaveName(const QDateTime &now, const QString &region); // with ".xlsx"
QString stockListPdfTitle(const QDateTime &now, const QString &region);
ReportMail stockListMail(ReportFile kind, const QDateTime &now, const QString &region);

// ---- Product-order detail (S: the SKU box's text) ----
QString orderDetailSaveName(const QString &sku, const QString &region); // with ".xlsx"
QString orderDetailPdfTitle(const QString &sku, const QString &region);
// `smtp`: sent by SMTP rather than through the desktop mail client.
ReportMail orderDetailMail(ReportFile kind, const QString &sku, const QString &region, bool smtp);

// The display name of the sender of report mails.
inline constexpr const char *kReportSenderName = "Webshop Report";

} // namespace reports

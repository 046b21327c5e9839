/*
 * Makes the file names, PDF titles and mail fields of the stock-list and order-detail reports from
 * a time, a SKU and a region name. Save names and mail file stems go through safeFilePart, while
 * titles and subjects keep the raw text. extensionOf adds the suffix to save names.
 */
#include "backoffice/reportnames.h"
#include "db/displayformats.h"

#include <QLocale>

namespace reports {

QString timeStamp(const QDateTime &localTime)
{
    // The time has no separators, and the stamp holds no character that safeFilePart would
    // replace.
    return localTime.toString(QStringLiteral("dd-MM-yyyy hhmmss"));
}

QString safeFilePart(const QString &text)
{
    QString s = text;
    for (QChar &c : s) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char(':') || c == QLatin1Char('*')
            || c == QLatin1Char('?') || c == QLatin1Char('"') || c == QLatin1Char('<') || c == QLatin1Char('>')
            || c == QLatin1Char('|') || c.unicode() < 0x20)
            c = QLatin1Char('-');
    }
    return s;
}

QString extensionOf(ReportFile kind)
{
    // Any kind other than Xlsx gets ".pdf".
    return kind == ReportFile::Xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".pdf");
}

namespace {

QString stockStem(const QString &when, const QString &region)
{
    return QStringLiteral("StockReport ") + when + QStringLiteral(" - ") + region;
}

QString orderDetailStem(const QString &sku, const QString &region)
{
    return QStringLiteral("Order Detail Report - SKU ") + sku + QStringLiteral(" - ") + region;
}

} // namespace

QString stockListSaveName(const QDateTime &now, const QString &region)
{
    return safeFilePart(stockStem(timeStamp(now), region)) + extensionOf(ReportFile::Xlsx);
}

QString stockListPdfTitle(const QDateTime &now, const QString &region)
{
    return stockStem(timeStamp(now), region);
}

ReportMail stockListMail(ReportFile kind, const QDateTime &now, const QString &region)
{
    ReportMail m;
    m.fileStem = safeFilePart(stockStem(timeStamp(now), region));
    // The title uses only the date as dateText formats it, while the stem and subject carry the
    // full time stamp.
    m.title = stockStem(kzo::db::dateText(now.date()), region);
    m.subject = stockStem(timeStamp(now), region);
    m.text = kind == ReportFile::Xlsx ? QStringLiteral("Attached your Excel stockreport.")
                                      : QStringLiteral("Attached your PDF stockreport.");
    return m;
}

QString orderDetailSaveName(const QString &sku, const QString &region)
{
    return safeFilePart(QStringLiteral("OrderDetail Report SKU ") + sku + QStringLiteral(" - ") + region)
        + extensionOf(ReportFile::Xlsx);
}

QString orderDetailPdfTitle(const QString &sku, const QString &region)
{
    return QStringLiteral("Order Detail Report SKU ") + sku + QStringLiteral(" - ") + region;
}

ReportMail orderDetailMail(ReportFile kind, const QString &sku, const QString &region, bool smtp)
{
    ReportMail m;
    // The file stem is made safe for file names, while the title and subject keep the stem as it
    // is.
    const QString stem = orderDetailStem(sku, region);
    m.fileStem = safeFilePart(stem);
    m.title = stem;
    m.subject = stem;
    // Only a PDF sent without SMTP gets a subject other than the stem.
    if (kind == ReportFile::Pdf && !smtp)
        m.subject = QStringLiteral("Order Detial Report - SKU ") + sku + QStringLiteral(" - ") + region;
    m.text = kind == ReportFile::Xlsx ? QStringLiteral("Attached your Excel Order detail Report.")
                                      : QStringLiteral("Attached your PDF Order Detail report.");
    return m;
}

} // namespace reports

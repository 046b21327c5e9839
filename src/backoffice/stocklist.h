#pragma once

#include "backoffice/reportactions.h"
#include "backoffice/reportlogic.h"
#include "shell/kzoframe.h"

#include <QByteArray>

class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;
class QTimer;
class TMainData;
namespace kzo {
class Session;
namespace db {
class Query;
}
} // namespace kzo

namespace reports {
class PictureBox;
class ReportActions;
class ReportGrid;
} // namespace reports

// The stock list: every active SKU with its stock summed over the chosen
// regions, the value of that stock and its picture; printed, saved and mailed.
class TfrmStockList : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmStockList(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;

    // Started with "WEB": mails go by SMTP and the save buttons are hidden.
    void setWebMode(bool web) { m_web = web; }
    bool webMode() const { return m_web; }

    kzo::db::Query *dbStockList;

    // The region value: 0 all, -1 several, else the region's id.
    qint64 regionValue() const { return m_region.value(); }
    QString regionListFilter() const { return m_regions.filter; }

public Q_SLOTS:
    void btnPublishedClick();
    void btnOutofStockClick();
    void RegionBoxChange();
    void SearchEditPropertiesChange();
    void Timer1Timer();
    void StockViewFocusedRecordChanged();
    void cxDBImage1Click();
    void RowHeightEditClick();
    void cxButton1Click();
    void cxButton2Click();
    void cxButton3Click();
    void btnEmailClick();
    void btnEmail2Click();

private:
    QComboBox *RegionBox;
    kzo::ThemedButton *btnPublished;
    kzo::ThemedButton *btnOutofStock;
    reports::PictureBox *cxDBImage1;
    QSpinBox *RowHeightEdit;
    QLineEdit *SearchEdit;
    QTimer *Timer1;
    kzo::ThemedButton *cxButton1; // Print
    kzo::ThemedButton *cxButton2; // Save to Excel
    kzo::ThemedButton *cxButton3; // Save to PDF
    kzo::ThemedButton *btnEmail;  // Email Excel file
    kzo::ThemedButton *btnEmail2; // Email PDF file
    reports::ReportGrid *grid;
    reports::ReportActions *actions;

    // Sets the condition from the toggles, the region and (unless
    // `withoutSearch`) the search text.
    void rebuild(bool withSearch);
    void applyCondition(const QString &condition);
    void mailReport(reports::ReportFile kind, kzo::ThemedButton *button);
    reports::ReportLayout layout() const;

    TMainData &m_data;
    kzo::Session &m_session;
    bool m_web = false;
    reports::ReportRegions m_regions;
    reports::RegionItem m_region{reports::RegionItem::All, QString(), 0};
};

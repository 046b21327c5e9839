#pragma once

#include "backoffice/reportactions.h"
#include "backoffice/reportlogic.h"
#include "shell/kzoframe.h"

class QComboBox;
class QDateEdit;
class QKeyEvent;
class QLabel;
class QTimer;
class TMainData;
namespace kzo {
class Session;
namespace db {
class Query;
}
} // namespace kzo
namespace reports {
class ReportActions;
class ReportGrid;
struct ReportLayout;
} // namespace reports

// The order lines of one SKU within a date range and the user's regions,
// with the total quantity; printed, saved and mailed.
class TfrmProductOrderDetail : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmProductOrderDetail(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;
    // Rebuilds the SKU and the condition and reads the list again.
    void UpdateFilter();

    void setWebMode(bool web) { m_web = web; }

    kzo::db::Query *dbOrderDetail;
    kzo::db::Query *dbSkuList;

    qint64 regionValue() const { return m_region.value(); }
    // The range the date editors hold (an emptied editor: open side).
    reports::DateRange range() const;
    void setRange(const reports::DateRange &range);

public Q_SLOTS:
    void RegionBoxChange();
    void SKUEditEnter();
    void SKUEditPropertiesCloseUp();
    void cxButton1Click();
    void cxButton2Click();
    void cxButton6Click();
    void cxButton7Click();
    void cxButton5Click();
    void PrintClick();
    void cxButton8Click();
    void cxButton9Click();
    void btnEmailClick();
    void btnEmail2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QComboBox *SKUEdit;
    QLabel *lblSKU;
    QDateEdit *StartDate;
    QDateEdit *EndDate;
    kzo::ThemedButton *cxButton1; // This Month
    kzo::ThemedButton *cxButton2; // Last Month
    kzo::ThemedButton *cxButton6; // This Year
    kzo::ThemedButton *cxButton7; // Last Year
    kzo::ThemedButton *cxButton5; // Since start
    QComboBox *RegionBox;
    kzo::ThemedButton *Print;
    kzo::ThemedButton *cxButton8; // Save to Excel
    kzo::ThemedButton *cxButton9; // Save to PDF
    kzo::ThemedButton *btnEmail;  // Email Excel File
    kzo::ThemedButton *btnEmail2; // Email PDF File
    reports::ReportGrid *grid;
    reports::ReportActions *actions;

    // The SKU box: the active SKUs, the first one chosen.
    void fillSkuList();
    // Tab and Escape in the SKU box; true when the key was taken.
    bool skuBoxKey(const QKeyEvent *key);
    // The name the SKU list gives a SKU; empty when it lists no such SKU.
    QString nameOfSku(const QString &sku) const;
    void mailReport(reports::ReportFile kind, kzo::ThemedButton *button);
    reports::ReportLayout layout() const;

    TMainData &m_data;
    kzo::Session &m_session;
    bool m_web = false;
    QTimer *m_dateTimer;
    reports::ReportRegions m_regions;
    reports::RegionItem m_region{reports::RegionItem::All, QString(), 0};
    QString m_shownSku; // the SKU of the lines shown
};

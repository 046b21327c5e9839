#pragma once

#include "backoffice/reportlogic.h"
#include "shell/kzoframe.h"

class QComboBox;
class TMainData;
namespace kzo {
class Session;
namespace db {
class Query;
}
} // namespace kzo
namespace reports {
class PictureBox;
class ReportGrid;
} // namespace reports

// The product ranking: the SKUs shipped in the last 30, 90 or 365 days per
// region, with lines, quantity and value, ordered by the user's choice.
class TfrmTop10 : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmTop10(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;

    kzo::db::Query *dbTop10;

    qint64 regionValue() const { return m_region.value(); }

public Q_SLOTS:
    void OrderEditChange();
    void PeriodEditChange();
    void RegionBoxChange();
    void Top10ViewFocusedRecordChanged();
    void cxDBImage1Click();

private:
    QComboBox *OrderEdit;
    QComboBox *PeriodEdit;
    QComboBox *RegionBox;
    reports::PictureBox *cxDBImage1;
    kzo::ThemedButton *cxButton1;
    kzo::ThemedButton *cxButton2;
    kzo::ThemedButton *cxButton3;
    reports::ReportGrid *grid;

    // The chosen period's bounds, up to the current moment.
    void setPeriod();
    // Reads the ranking once with the period up to now and `condition`.
    void applyCondition(const QString &condition);
    QString focusedSku() const;

    TMainData &m_data;
    kzo::Session &m_session;
    reports::ReportRegions m_regions;
    reports::RegionItem m_region{reports::RegionItem::All, QString(), 0};
};

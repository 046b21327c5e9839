#pragma once

// The tab "Categories": one region's products beside its categories. The
// focused product's categories show as the category list's selection;
// "Assign Category" gives every selected product exactly the selected
// categories. The screen reads its own region, product and category lists,
// so other screens moving the data module's shared lists do not move it.

#include "shell/kzoframe.h"

#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;
class TMainData;
namespace kzo {
class Session;
}
namespace kzo::db {
class DatasetModel;
class Query;
} // namespace kzo::db

class TfrmCategories : public TfrmKZOFrame
{
    Q_OBJECT
public:
    TfrmCategories(TMainData &data, kzo::Session &session, QWidget *parent = nullptr);

    void Initialize() override;
    void ConnectionRestored() override;

    // The screen's region (the hidden holder `Region`).
    int Region() const { return m_region; }
    kzo::db::Query *products() const { return m_products; }
    kzo::db::Query *categoryList() const { return m_categories; }
    // Ids of the selected rows of each list, top to bottom.
    QList<int> selectedProductIds() const;
    QList<int> selectedCategoryIds() const;

public Q_SLOTS:
    void RegionEditChange();
    void FilterEditPropertiesChange();
    void SlowSearchTimerTimer();
    void cxLookupComboBox1PropertiesChange();
    void btnClearCategoryClick();
    void ProductViewSelectionChanged();
    void Timer1Timer();
    void btnAssignClick();
    void cxButton1Click();
    void btnAddRemoveClick();

private:
    QTableView *ProductView;
    QTableView *CategoryView;
    QComboBox *RegionEdit;
    QLineEdit *FilterEdit;
    QComboBox *CategoryFilter;
    kzo::ThemedButton *btnClearCategory;
    kzo::ThemedButton *btnAssign;
    kzo::ThemedButton *cxButton1; // "Edit Description"
    kzo::ThemedButton *btnAddRemove;
    QCheckBox *cxCheckBox1;
    QTimer *SlowSearchTimer;
    QTimer *Timer1;

    void buildWidgets();
    void buildControls();
    void layOut();
    void wire();
    void fillRegionEdit();
    // Sets m_region from RegionEdit's entry; false (with the message) when
    // the region is not in the region list.
    bool chooseRegion();
    void readLists();
    void fillCategoryFilter();
    void applyProductQuery();
    // The product list's statement as the region, category filter and search stand; not read.
    void setUpProductQuery();
    void setUpProductQuery(kzo::db::Query &products) const;
    // The statements readLists sends, as the screen stands.
    QStringList listStatements();
    bool allRegionsSelected() const;
    int currentCategoryRow() const;
    void restart(QTimer *timer);

    TMainData &m_data;
    kzo::Session &m_session;
    kzo::db::Query *m_countries;
    kzo::db::Query *m_products;
    kzo::db::Query *m_categories;
    kzo::db::DatasetModel *m_productModel;
    kzo::db::DatasetModel *m_categoryModel;
    int m_region = 0;
    int m_regionIndex = -1;       // RegionEdit's last applied entry
    QStringList m_linksToPutBack; // an assignment cut short: its take-back, for the reconnect
};

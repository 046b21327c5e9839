#pragma once

// The stock reservation editor of one SKU: moves stock between its internal
// regions, changes the stock of its external regions and, for staff, the
// internal total. A modal window; the save is written while it is still
// open, so a refusal or an error keeps the edits on screen.

#include "backoffice/reservations.h"
#include "db/dberror.h"

#include <QDialog>

#include <optional>

class QLabel;
class QLineEdit;
class QTableWidget;
class TMainData;
namespace backoffice {
class AfterLoss;
}
namespace kzo {
class GradientPanel;
class Session;
class ThemedButton;
} // namespace kzo

class TfrmReservationEdit : public QDialog
{
    Q_OBJECT
public:
    TfrmReservationEdit(TMainData &data, kzo::Session &session, const reservations::Sheet &sheet, QWidget *owner);

    const reservations::Sheet &sheet() const { return m_sheet; }

    // The editors of an internal row's NewStock and Difference cells.
    QLineEdit *newStockEdit(int row) const;
    QLineEdit *differenceEdit(int row) const;
    QLineEdit *externalStockEdit(int row) const; // an external row's Stock

public Q_SLOTS:
    void ReservationViewNewStockPropertiesButtonClick(int row, int step);
    bool ReservationViewNewStockPropertiesValidate(int row); // false: refused, told
    void ReservationViewDifferencePropertiesButtonClick(int row, int step);
    bool ReservationViewDifferencePropertiesValidate(int row);
    bool externalStockValidate(int row); // false: refused, told
    void btnStockEditClick();
    void cxButton1Click();

    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The show routine beside the class themes the widgets.
    friend bool EditReservations(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                                 const QStringList &thenRead);

    kzo::GradientPanel *Panel;
    QTableWidget *ReservationView;
    QTableWidget *ExternalView;
    QLabel *emptyExternal; // "<No External stock for this product>"
    QLabel *lblOldStock;
    QLabel *lblNewStock;
    QLabel *lblDifference;
    QLabel *lblAllowed;
    QLabel *cxLabel9;
    kzo::ThemedButton *btnStockEdit;
    kzo::ThemedButton *cxButton1; // "Save"
    kzo::ThemedButton *cxButton2; // "Cancel"

    // After a save that a lost connection cut short: once connected again,
    // what it left is taken back where it was not written whole, read back
    // and told; the editor stays open with the changes when nothing of it
    // is left.
    void tellWhatIsLeft();
    // After a save the shop database refused: what it left, read back and
    // told the same way; a refusal before anything was sent as it is.
    void tellRefusal(const reservations::Attempt &attempt, const kzo::db::DbError &refusal);
    // Tells what a failed save left; closes the editor where it is not
    // the one to save it again.
    void tellOutcome(const reservations::CutResult &left);
    // False while such a save waits for the connection: the editor stays.
    bool settledBeforeClosing();
    // Applies the text typed into a cell editor, if any was typed; false
    // when it was refused (and the user told).
    bool commitCell(QLineEdit *edit);
    // The figure typed into a cell, or none after telling why it cannot be taken.
    std::optional<int> typedFigure(int row, reservations::Figure figure, const QLineEdit *edit);
    void buildWidgets();
    void fillGrids();
    QWidget *cellEditor(int row, const QString &field);
    void showRow(int row);
    void UpdateTotals();

    TMainData &m_data;
    kzo::Session &m_session;
    reservations::Sheet m_sheet;
    QStringList m_thenRead;                     // what the owner reads again after a save
    std::optional<reservations::Attempt> m_cut; // a save cut short, not yet told
    backoffice::AfterLoss *m_afterLoss = nullptr;
};

// Opens the editor for `sku` over `owner`, modally; true when changes were saved.
// `thenRead`: what the owner reads again after a save, sent with its commit.
bool EditReservations(QWidget *owner, TMainData &data, kzo::Session &session, const QString &sku,
                      const QStringList &thenRead = {});

#pragma once

// The insufficient-stock dialog over TMainData::OutOfStock with its three
// answers, and the whole check of the cart that shows it. Used by the shop
// screen (add to cart, "Next") and by the checkout:
//
//   const int answer = stockcheck::checkCart(owner, data, userId, region);
//   if (answer == stockcheck::Cancel) return;           // the user went back
//   // answers 0 (no shortage), 1 and 4 (the cart was corrected): go on

#include "ordering/stockcheck.h"

#include <QDialog>
#include <functional>
#include <memory>

class QLabel;
class QTableView;
class TMainData;
namespace kzo {
class GradientPanel;
class ThemedButton;
} // namespace kzo
namespace kzo::db {
class DatasetModel;
} // namespace kzo::db

namespace stockcheck {

// The whole cart check: reads the cart against the live stock, and when
// lines are short fills OutOfStock, shows the dialog and applies answer 1
// or 4 to the cart (in a transaction of its own unless one is running);
// then re-reads the cart dataset (dbShoppingCart). Returns the answer, or
// NoShortage. Throws kzo::db::DbError.
int checkCart(QWidget *owner, TMainData &data, int userId, int region);

} // namespace stockcheck

// The insufficient-stock dialog over the rows of TMainData::OutOfStock.
class TdlgInsufficientStock : public QDialog
{
    Q_OBJECT
public:
    explicit TdlgInsufficientStock(TMainData &data, QWidget *owner = nullptr);

    kzo::db::DatasetModel *model() const { return m_model; }

public Q_SLOTS:
    // Escape, or closing by any other way than the buttons, is "Cancel".
    void reject() override;

private:
    // The builder beside the class themes and fills the widgets.
    friend std::unique_ptr<TdlgInsufficientStock> createInsufficientStockDialog(QWidget *owner, TMainData &data);

    kzo::GradientPanel *Panel;
    QLabel *cxLabel1;
    QTableView *GridView;
    QLabel *cxLabel2;
    kzo::ThemedButton *btnDelete; // result 1
    kzo::ThemedButton *btnAmmend; // result 4
    kzo::ThemedButton *cxButton3; // result 2

    kzo::db::DatasetModel *m_model;
};

// The dialog as ShowInsufficientStockDialog shows it (themed, centred over
// the owner), built but not run.
std::unique_ptr<TdlgInsufficientStock> createInsufficientStockDialog(QWidget *owner, TMainData &data);

// Shows the dialog modally over the current rows of data.OutOfStock and
// returns its result: 1 delete the short lines, 4 lower them to the
// available stock, 2 cancel. The caller fills OutOfStock first.
int ShowInsufficientStockDialog(QWidget *owner, TMainData &data);

#pragma once

#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

class QLineEdit;
class QToolButton;
namespace kzo::db {
class DatasetModel;
} // namespace kzo::db

// The cart grid (the form's table view `CartView`): the quantity with its
// "+" and "-" buttons, the SKU and the line value, and the description as a
// preview line under each row.
class TCartQuantityEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TCartQuantityEditor(QWidget *parent = nullptr);
    // Shows the row's quantity unless one is being typed.
    void showQuantity(int quantity);
    // Lets `filter` see the keys of the field and the buttons.
    void filterKeys(QObject *filter);

Q_SIGNALS:
    void buttonClicked(int index);
    void committed(const QString &text);

private:
    QLineEdit *field;
    QToolButton *btnPlus;  // index 0, "Increase Quantity"
    QToolButton *btnMinus; // index 1, "Decrease Quantity"
};

class TCartView : public QTableView
{
    Q_OBJECT
public:
    explicit TCartView(QWidget *parent = nullptr);
    void setCartModel(kzo::db::DatasetModel *model);
    // The quantity editor of a row, or null.
    TCartQuantityEditor *editorAt(int row) const;
    // The last shown column takes the width the others leave.
    void fitLastColumn();
    static constexpr int CellHeight = 24;
    static constexpr int PreviewHeight = 18;

Q_SIGNALS:
    void quantityButtonClicked(int row, int button);
    void quantityTyped(int row, const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    // Entering a row's quantity editor makes that row the current one.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openEditors();
    kzo::db::DatasetModel *m_model = nullptr;
};

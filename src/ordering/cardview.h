#pragma once

// The product cards of the shop screen: one card per row of the card query
// (product_id, product_sku, product_name, product_in_stock, quantity,
// product_price and the picture), in a single column, painted by a delegate.
// The current card carries a real quantity editor ("+", "-" and the cart
// button). Pictures are decoded only for the cards painted on screen and kept
// in a cache; a card query without the picture bytes (a has_picture flag
// instead) has them read in small batches for the cards on screen.
//
// Each card gives its text through Qt::DisplayRole and Qt::AccessibleTextRole
// ("SKU A-1, Apple, Stock 5, Price €1.50, Quantity 2").

#include <QAbstractListModel>
#include <QCache>
#include <QHash>
#include <QListView>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTimer>
#include <functional>

class QLineEdit;
class QToolButton;
namespace kzo::db {
class Dataset;
}

namespace cards {

enum Role {
    ProductIdRole = Qt::UserRole + 1,
    SkuRole,
    NameRole,
    StockRole,
    QuantityRole, // the typed quantity (qint64)
    PriceRole,    // the price as read (text at full precision, or null)
    PriceTextRole,
    HasPictureRole,
};

// The parts of a card, for clicks and for the editor's place.
enum Part {
    NoPart,
    Picture,
    Sku,
    Name,
    Stock,
    Price,
    Quantity,
    Plus,
    Minus,
    Cart
};

// A money amount as the shop shows it: euro sign and two decimals in the
// user's number format; empty for null.
QString moneyText(const QVariant &amount);

// The cart glyph of the card's and the cart's buttons.
QIcon cartIcon();

} // namespace cards

// The cards' model over the card query. It reads the query's rows as they
// stand and follows its resets; typed quantities set here show on every card
// of the SKU until the query is read again.
class TCardModel : public QAbstractListModel
{
    Q_OBJECT
public:
    explicit TCardModel(kzo::db::Dataset *cards, QObject *parent = nullptr);

    kzo::db::Dataset *dataset() const { return m_ds; }

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Plain access by row.
    qint64 productId(int row) const;
    QString sku(int row) const;
    QString name(int row) const;
    qint64 stock(int row) const;
    qint64 quantity(int row) const;
    QVariant price(int row) const;
    // The accessible text of a card.
    QString cardText(int row) const;

    // Shows a typed quantity on every card of the SKU.
    void setQuantity(const QString &sku, qint64 quantity);
    // Rows showing a SKU.
    QList<int> rowsOfSku(const QString &sku) const;

    bool pricesShown() const { return m_prices; }
    void setPricesShown(bool shown);

    // ---- Pictures
    // Reads the picture bytes of some SKUs (those without a picture row are
    // left out). May throw kzo::db::DbError.
    using PictureFetcher = std::function<QHash<QString, QByteArray>(const QStringList &skus)>;
    void setPictureFetcher(PictureFetcher fetcher) { m_fetcher = std::move(fetcher); }
    // The card's picture fitted into `size`, or a null pixmap while it is
    // being read or when there is none. Asks for it when not cached.
    QPixmap picture(int row, const QSize &size) const;
    // Reads the pictures asked for so far at once (tests, benchmark).
    void fetchPendingPictures();
    int picturesDecoded() const { return m_decoded; }
    int pictureBatches() const { return m_batches; }

Q_SIGNALS:
    // A picture read failed; reported once until the cards are read again.
    void pictureFetchFailed(const QString &message);

private:
    void resetFromDataset();
    QVariant field(int row, int column) const;
    QPixmap decode(const QString &sku, const QByteArray &bytes, const QSize &size) const;

    QPointer<kzo::db::Dataset> m_ds;
    int m_cId = -1, m_cSku = -1, m_cName = -1, m_cStock = -1, m_cQty = -1, m_cPrice = -1, m_cPicture = -1,
        m_cHasPicture = -1;
    QHash<QString, qint64> m_typed;
    mutable QHash<QString, QList<int>> m_rowsOfSku;
    bool m_prices = true;

    PictureFetcher m_fetcher;
    mutable QCache<QString, QPixmap> m_pictures; // by SKU and size, cost in KB
    mutable QSet<QString> m_noPicture;
    mutable QSet<QString> m_pending;
    mutable QTimer m_fetchTimer;
    mutable int m_decoded = 0;
    int m_batches = 0;
    bool m_fetchFailed = false;
};

// The quantity editor of the current card: the field and its three buttons.
class TCardQuantityEditor : public QWidget
{
    Q_OBJECT
public:
    explicit TCardQuantityEditor(QWidget *parent = nullptr);

    QString text() const;
    // Sets the text and marks it unchanged.
    void setText(const QString &text);
    // Whether the text was typed since it was last set.
    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }
    // Focuses the field for typing; a 0 is emptied so that typing replaces it.
    void startTyping();

Q_SIGNALS:
    void buttonClicked(int index);
    // The focus left the field with a typed text.
    void left();
    // The field was clicked (a click on the card's quantity).
    void fieldClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *SelectionViewQuantity;
    QToolButton *btnPlus;  // index 0, "+"
    QToolButton *btnMinus; // index 1, "-"
    QToolButton *btnCart;  // index 2, the cart glyph

    bool m_modified = false;
};

// Paints the cards and places the editor.
class TCardDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit TCardDelegate(QObject *parent = nullptr);

    // The width of the text group (SKU and name): 230, or 164 in the compact layout.
    void setTextGroupWidth(int width) { m_textWidth = width; }
    int textGroupWidth() const { return m_textWidth; }

    static constexpr int PictureWidth = 90;
    static constexpr int PictureHeight = 93;
    static constexpr int RightGroupWidth = 158;
    static constexpr int CardHeight = PictureHeight + 8;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override { }
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    QRect partRect(const QRect &card, cards::Part part) const;
    cards::Part partAt(const QRect &card, const QPoint &pos) const;

private:
    int m_textWidth = 230;
};

// The card list (the form's card view `SelectionView`).
class TCardView : public QListView
{
    Q_OBJECT
public:
    explicit TCardView(QWidget *parent = nullptr);

    void setCardModel(TCardModel *model);
    TCardModel *cardModel() const { return m_model; }
    TCardDelegate *cardDelegate() const { return m_delegate; }

    // The editor of the current card, or null.
    TCardQuantityEditor *currentEditor() const;
    // Makes `row` the current card (its editor opens there).
    void setCurrentRow(int row);
    int currentRow() const;

Q_SIGNALS:
    // A card was clicked on one of its parts.
    void cardClicked(int row, int part);
    // A button of the current card's editor (0 "+", 1 "-", 2 cart).
    void quantityButtonClicked(int row, int button);
    // The editor of a card was left with a typed text (the focus went
    // elsewhere, or another card became current).
    void quantityLeft(int row, const QString &text);

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void openEditorAt(const QModelIndex &index);
    void closeEditorAt(const QModelIndex &index);

    TCardModel *m_model = nullptr;
    TCardDelegate *m_delegate;
    QPersistentModelIndex m_editorIndex;
};

/*
 * Provides the dialog in which a user picks a single region from the region selector's entries,
 * with the leading pseudo entries left out. A delegate paints the rows, so that only a selected
 * row looks chosen and a row that merely has the focus is framed. The dialog ends with code 1 on
 * OK, on a double click or on Enter, and with 2 on Cancel. ChooseRegion first offers the question
 * to kzo::answers by the dialog's object name and shows the dialog only when no answer comes back.
 * The region id is kept in each row's Qt::UserRole data, so two regions with the same name are
 * still told apart.
 */
#include "shell/regiondialog.h"

#include "platform/answers.h"
#include "platform/themedwidgets.h"
#include "platform/widgethelpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Rows 25 pixels high: the chosen row in the hot colours, the others in
// the grid styles Odd and Even by their position.
class RegionRowDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The width comes from the base delegate; only the height is fixed.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), 25);
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const kzo::TTheme &t = kzo::theme();
        QColor back;
        QColor text;
        // Only the chosen row wears the hot colours: OK takes the selected
        // row, so a row that merely holds the keyboard focus must not look
        // chosen. It gets a frame instead.
        if (option.state & QStyle::State_Selected) {
            back = kzo::toQColor(t.ColorButtonHot, option.palette.highlight().color());
            text = kzo::toQColor(t.ColorButtonHotText, option.palette.highlightedText().color());
        } else {
            // The colours alternate by row position: row 0 uses Even, row 1 Odd, row 2 Even again,
            // and each falls back to the palette when the style sets no colour.
            const kzo::GridStyle &s = index.row() % 2 == 1 ? t.Odd : t.Even;
            back = s.hasColor ? kzo::toQColor(s.color) : option.palette.base().color();
            text = s.hasTextColor ? kzo::toQColor(s.textColor) : option.palette.text().color();
        }
        p->fillRect(option.rect, back);
        if ((option.state & QStyle::State_HasFocus) && !(option.state & QStyle::State_Selected)) {
            p->setPen(kzo::toQColor(t.ColorButtonHot, option.palette.highlight().color()));
            p->drawRect(option.rect.adjusted(0, 0, -1, -1));
        }
        // The pen comes from kzo::readableOn over the chosen text and background colours, not
        // directly from the text colour.
        p->setPen(kzo::readableOn(text, back));
        p->setFont(option.font);
        // The text sits 2 pixels in from the left, aligned to the top of the 25-pixel row.
        p->drawText(option.rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignTop, index.data().toString());
    }
};

} // namespace

QList<regions::Item> regionDialogItems(QList<regions::Item> items)
{
    // Each pseudo name is tried once, in this order, against the current first entry. So "All
    // Regions" followed by "Multiple Regions" loses both, but "Multiple Regions" followed by "All
    // Regions" loses only the first, because "All Regions" was tested before it.
    for (const char *pseudo : {"All Regions", "Multiple Regions", "All Customers", "Multiple Customers"})
        if (!items.isEmpty() && items.first().name == QLatin1String(pseudo))
            items.removeFirst();
    return items;
}

// The window is frameless and fixed in size, so the panel with its gradient is all there is to
// see.
TdlgRegion::TdlgRegion(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("dlgRegion"));
    setFixedSize(496, 505);
    const kzo::TTheme &t = kzo::theme();

    Panel = kzo::addPanel(this);
    Panel->setGradient(t.ColorGradientStart, t.ColorGradientStop);
    auto *lay = new QVBoxLayout(Panel);
    lay->setContentsMargins(50, 20, 50, 20);

    QFont labelFont = font();
    labelFont.setFamily(t.ShopFont);
    labelFont.setPixelSize(19);
    QPalette lp = palette();
    // The label colour is picked against both ends of the gradient, as the labels can sit over
    // either one.
    lp.setColor(QPalette::WindowText,
                kzo::readableTextColor(kzo::toQColor(t.ColorButtonHotText), kzo::toQColor(t.ColorGradientStart),
                                       kzo::toQColor(t.ColorGradientStop)));

    Regions = new QListWidget(Panel);
    Regions->setObjectName(QStringLiteral("Regions"));
    Regions->setFixedSize(393, 357);
    QFont listFont = font();
    listFont.setFamily(t.ShopFont);
    listFont.setPixelSize(16);
    Regions->setFont(listFont);
    Regions->setItemDelegate(new RegionRowDelegate(Regions));
    cxLabel1 =
        kzo::namedLabel(QStringLiteral("cxLabel1"), QStringLiteral("First please choose a region :"), Panel, Regions);
    cxLabel1->setFont(labelFont);
    cxLabel1->setPalette(lp);
    Regions->setAccessibleName(cxLabel1->text());
    lay->addWidget(cxLabel1);
    lay->addWidget(Regions, 0, Qt::AlignHCenter);
    connect(Regions, &QListWidget::itemDoubleClicked, this, [this] { done(1); });
    // The filter on the list turns Enter into a choice; see eventFilter.
    Regions->installEventFilter(this);

    QFont small = labelFont;
    small.setPixelSize(13);
    cxLabel2 =
        kzo::namedLabel(QStringLiteral("cxLabel2"), QStringLiteral("Double-Click a region for fast selection."), Panel);
    cxLabel2->setFont(small);
    cxLabel2->setPalette(lp);
    lay->addWidget(cxLabel2);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    cxButton1 = new kzo::ThemedButton(QStringLiteral("OK"), Panel);
    cxButton1->setObjectName(QStringLiteral("cxButton1"));
    cxButton2 = new kzo::ThemedButton(QStringLiteral("Cancel"), Panel);
    cxButton2->setObjectName(QStringLiteral("cxButton2"));
    for (kzo::ThemedButton *b : {cxButton1, cxButton2}) {
        kzo::themeButton(b, t);
        buttons->addWidget(b);
    }
    lay->addLayout(buttons);
    // The codes 1 and 2 are what ChooseRegion tests: anything but 1 counts as cancelled.
    connect(cxButton1, &QPushButton::clicked, this, [this] { done(1); });
    connect(cxButton2, &QPushButton::clicked, this, [this] { done(2); });
}

bool TdlgRegion::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a row chooses it, as a double click does: the framed row that
    // holds the keyboard focus is the one a keyboard user means. (OK alone
    // still takes only a chosen row.)
    if (watched == Regions && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && Regions->currentItem()) {
            // The row is selected before closing, because chosenId returns an id only for a
            // selected current row.
            Regions->currentItem()->setSelected(true);
            done(1);
            return true;
        }
    }
    // Every other key, and every event of other objects, passes on unchanged.
    return QDialog::eventFilter(watched, event);
}

void TdlgRegion::setItems(const QList<regions::Item> &selectorItems)
{
    Regions->clear();
    for (const regions::Item &item : regionDialogItems(selectorItems)) {
        auto *row = new QListWidgetItem(item.name, Regions);
        // The id travels in Qt::UserRole, so chosenId reads it back from the row instead of
        // looking the name up.
        row->setData(Qt::UserRole, item.id);
    }
}

int TdlgRegion::chosenId() const
{
    const QListWidgetItem *item = Regions->currentItem();
    // A current row that is not selected, for example one that only holds the focus after the user
    // cleared the selection, yields 0.
    return item && item->isSelected() ? item->data(Qt::UserRole).toInt() : 0;
}

std::unique_ptr<TdlgRegion> createRegionDialog(QWidget *owner, const QList<regions::Item> &selectorItems)
{
    auto dlg = std::make_unique<TdlgRegion>(owner);
    dlg->setItems(selectorItems);
    return dlg;
}

int ChooseRegion(QWidget *owner, const QList<regions::Item> &selectorItems)
{
    // A test picks by position among the listed names.
    const QList<regions::Item> listed = regionDialogItems(selectorItems);
    // An answer is the index of an entry within the filtered list; any index out of range, such as
    // -1, returns 0 just as a cancel does.
    kzo::answers::Question question{QStringLiteral("dlgRegion")};
    for (const regions::Item &item : listed)
        question.choices << item.name;
    if (const std::optional<QVariant> answer = kzo::answers::ask(question)) {
        const int row = answer->toInt();
        return row >= 0 && row < listed.size() ? listed.at(row).id : 0;
    }
    // The dialog gets the unfiltered entries because setItems applies regionDialogItems itself.
    auto dlg = createRegionDialog(owner, selectorItems);
    if (dlg->exec() != 1)
        return 0;
    return dlg->chosenId();
}

/*
 * Lays out named lines, each a caption and an editor, in a two-column table and moves values
 * between those editors and one row of an item model. Each field keeps an Entry with its editor,
 * its line, its last stored value and a null flag. m_lines maps names to table rows, and m_order
 * keeps the order used by reload. setSource binds a row, and reload shows each field's column
 * through showValue. A user's edit goes through userEdited, which reads the editor with
 * editorValue, writes the model cell and emits valueEdited.
 */
#include "platform/propertygrid.h"

#include "platform/pictureview.h"
#include "platform/typednumber.h"
#include "platform/widgethelpers.h"

#include <QAbstractItemModel>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace kzo {

namespace {

// Invalid or null gives empty text. Floating values use up to 15 significant digits, so 2.50 shows
// as "2.5".
QString plainText(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

// The table itself takes no selection, editing or focus; all input happens in the cell widgets.
PropertyGrid::PropertyGrid(QWidget *parent) : QTableWidget(0, 2, parent)
{
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    // Tab goes from line to line as between any fields (the window's order).
    setTabKeyNavigation(false);
    setHeaderWidth(231);
}

void PropertyGrid::setHeaderWidth(int pixels)
{
    setColumnWidth(0, pixels);
}

int PropertyGrid::addLine(const QString &name, const QString &caption, QWidget *valueWidget)
{
    // A line is appended, so its index is the previous row count. A name added twice points to the
    // newer line. Lines added while no record is shown start hidden.
    const int line = rowCount();
    insertRow(line);
    auto *head = new QTableWidgetItem(caption);
    head->setFlags(Qt::ItemIsEnabled);
    setItem(line, 0, head);
    paintCaption(line);
    if (valueWidget)
        setCellWidget(line, 1, valueWidget);
    m_lines.insert(name, line);
    setRowHidden(line, !m_recordShown);
    return line;
}

void PropertyGrid::addCategory(const QString &name, const QString &caption)
{
    // The span over both columns is what paintCaption reads as a category, so the caption is
    // painted again after it.
    const int line = addLine(name, caption, nullptr);
    QFont bold = font();
    bold.setBold(true);
    item(line, 0)->setFont(bold);
    setSpan(line, 0, 1, 2);
    paintCaption(line);
}

void PropertyGrid::setCaptionColors(const QColor &back, const QColor &text)
{
    m_captionBack = back;
    m_captionText = text;
    for (int line = 0; line < rowCount(); ++line)
        paintCaption(line);
}

void PropertyGrid::paintCaption(int line)
{
    QTableWidgetItem *head = item(line, 0);
    if (!head)
        return;
    const bool category = columnSpan(line, 0) > 1;
    // Explicit colours win. Without a back colour, a category takes the button brush and any other
    // caption the table's default.
    if (m_captionBack.isValid())
        head->setBackground(m_captionBack);
    else if (category)
        head->setBackground(palette().button());
    else
        head->setData(Qt::BackgroundRole, QVariant());
    if (m_captionText.isValid())
        head->setForeground(m_captionText);
}

QWidget *PropertyGrid::makeEditor(Entry &e, QWidget *parent)
{
    const GridField &f = e.field;
    QWidget *w = nullptr;
    switch (f.kind) {
    case GridField::Picture: {
        auto *view = new TPictureView(TPictureView::Fit, parent);
        view->setFixedHeight(f.height > 0 ? f.height : 100);
        w = view;
        break;
    }
    case GridField::Choice: {
        auto *combo = new QComboBox(parent);
        for (const auto &c : f.choices)
            combo->addItem(c.first, c.second);
        // No item is chosen until a value is shown. activated fires only on the user's choice, so
        // the index changes made by showValue report nothing.
        combo->setCurrentIndex(-1);
        connect(combo, &QComboBox::activated, this, [this, name = f.name] { userEdited(name); });
        w = combo;
        break;
    }
    case GridField::Text:
    case GridField::Decimal:
    case GridField::Integer: {
        // A number line takes every key typed (see typedNumberEdit); its
        // value is checked where it is stored.
        QLineEdit *edit = f.kind == GridField::Text ? new QLineEdit(parent) : typedNumberEdit(parent);
        edit->setFrame(false);
        if (f.maxLength > 0)
            edit->setMaxLength(f.maxLength);
        // Typing clears the null flag at once, so a text line the user has emptied then reads as
        // empty text rather than null.
        connect(edit, &QLineEdit::textEdited, this, [this, name = f.name] {
            auto it = m_fields.find(name);
            if (it != m_fields.end())
                it->null = false;
        });
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, name = f.name] {
            // editingFinished also comes when focus leaves. Only a changed line is reported, and
            // the flag is reset first, so Return followed by focus loss reports only once.
            if (edit->isModified()) {
                edit->setModified(false);
                userEdited(name);
            }
        });
        w = edit;
        break;
    }
    }
    // The filter gives Enter its move to the next line and gives a picture's double click its
    // signal.
    w->installEventFilter(this);
    w->setObjectName(f.name);
    w->setAccessibleName(f.caption.isEmpty() ? f.field : f.caption);
    if (!f.hint.isEmpty())
        w->setToolTip(f.hint);
    e.editor = w;
    applyEditable(e);
    return w;
}

void PropertyGrid::addRow(const GridField &field)
{
    Entry e;
    e.field = field;
    QWidget *w = makeEditor(e, this);
    e.line = addLine(field.name, field.caption.isEmpty() ? field.field : field.caption, w);
    if (!field.hint.isEmpty())
        item(e.line, 0)->setToolTip(field.hint);
    m_fields.insert(field.name, e);
    m_order.append(field.name);
}

void PropertyGrid::addRow(const QString &name, const QString &caption, const QList<GridField> &parts)
{
    auto *holder = new QWidget(this);
    holder->setObjectName(name);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(2, 0, 2, 0);
    QList<Entry> entries;
    for (const GridField &part : parts) {
        Entry e;
        e.field = part;
        QWidget *w = makeEditor(e, holder);
        // Each part is preceded by its own label. The parts get their line only after addLine, and
        // the line is registered under the row's name, so lineOf, setLineVisible and setCaption
        // take that name, not a part's.
        layout->addWidget(namedLabel(w->objectName() + QStringLiteral("Caption"), part.caption, holder, w));
        layout->addWidget(w, 1);
        entries.append(e);
    }
    const int line = addLine(name, caption, holder);
    for (Entry &e : entries) {
        e.line = line;
        m_fields.insert(e.field.name, e);
        m_order.append(e.field.name);
    }
}

int PropertyGrid::lineOf(const QString &name) const
{
    return m_lines.value(name, -1);
}

void PropertyGrid::setLineVisible(const QString &name, bool visible)
{
    const int line = lineOf(name);
    if (line < 0)
        return;
    // m_hiddenLines remembers lines hidden on purpose, so setRecordShown(true) does not bring them
    // back.
    if (visible)
        m_hiddenLines.remove(line);
    else
        m_hiddenLines.insert(line);
    setRowHidden(line, !visible || !m_recordShown);
}

void PropertyGrid::setRecordShown(bool shown)
{
    m_recordShown = shown;
    for (int line = 0; line < rowCount(); ++line)
        setRowHidden(line, !shown || m_hiddenLines.contains(line));
}

GridField PropertyGrid::field(const QString &name) const
{
    auto it = m_fields.find(name);
    return it == m_fields.end() ? GridField{} : it->field;
}

bool PropertyGrid::isLineVisible(const QString &name) const
{
    const int line = lineOf(name);
    return line >= 0 && !isRowHidden(line);
}

void PropertyGrid::setCaption(const QString &name, const QString &caption)
{
    const int line = lineOf(name);
    if (line < 0)
        return;
    // addLine gives every line its caption item. For a field, the stored caption and the editor's
    // accessible name follow the new caption; for a category or compound row, only the shown text
    // changes.
    item(line, 0)->setText(caption);
    auto it = m_fields.find(name);
    if (it != m_fields.end()) {
        it->field.caption = caption;
        it->editor->setAccessibleName(caption);
    }
}

QString PropertyGrid::caption(const QString &name) const
{
    const int line = lineOf(name);
    return line >= 0 ? item(line, 0)->text() : QString();
}

QWidget *PropertyGrid::editor(const QString &name) const
{
    auto it = m_fields.find(name);
    return it == m_fields.end() ? nullptr : it->editor;
}

void PropertyGrid::applyEditable(Entry &e)
{
    // A read-only line edit keeps ClickFocus: it can still be clicked into, but Tab and the Enter
    // move, which stops only at StrongFocus, pass it by. Pictures are left as they are.
    const bool editable = e.field.editable && !m_readOnly;
    if (auto *edit = qobject_cast<QLineEdit *>(e.editor)) {
        edit->setReadOnly(!editable);
        edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    } else if (auto *combo = qobject_cast<QComboBox *>(e.editor)) {
        combo->setEnabled(editable);
    }
    // A formatted line shows its value differently when read-only.
    if (e.field.format)
        showValue(e, e.stored);
}

void PropertyGrid::setEditable(const QString &name, bool editable)
{
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        return;
    it->field.editable = editable;
    applyEditable(*it);
}

bool PropertyGrid::isEditable(const QString &name) const
{
    auto it = m_fields.find(name);
    return it != m_fields.end() && it->field.editable && !m_readOnly;
}

void PropertyGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        applyEditable(*it);
}

void PropertyGrid::showValue(Entry &e, const QVariant &value)
{
    // The null flag and stored value are set before the editor, so editorValue and value can fall
    // back on them.
    e.null = !value.isValid() || value.isNull();
    e.stored = value;
    const GridField &f = e.field;
    if (auto *edit = qobject_cast<QLineEdit *>(e.editor)) {
        // format is for show only and is used only when the line cannot be edited; editFormat,
        // when set, gives the editable text.
        const bool formatted = f.format && (!f.editable || m_readOnly);
        QString text = formatted ? f.format(value) : f.editFormat ? f.editFormat(value) : plainText(value);
        if (f.kind == GridField::Decimal && !formatted && !f.editFormat && !e.null) {
            // Show the stored decimals, at most as many as the line allows.
            bool ok = false;
            const double d = text.toDouble(&ok);
            // Example: with decimals 2, the text "12.3456" becomes "12.35". "12.5" stays as it is,
            // since only extra digits are cut.
            if (ok && text.contains(QLatin1Char('.')) && text.section(QLatin1Char('.'), 1).size() > f.decimals)
                text = QString::number(d, 'f', f.decimals);
        }
        edit->setText(text);
        // Marked unmodified, so the next editingFinished does not take the shown value for an
        // edit; the cursor at 0 shows the start of a long text.
        edit->setModified(false);
        edit->setCursorPosition(0);
    } else if (auto *combo = qobject_cast<QComboBox *>(e.editor)) {
        // A choice is found by its data, or else by its shown text; with neither, nothing is
        // chosen.
        combo->setCurrentIndex(e.null ? -1 : combo->findData(value));
        if (!e.null && combo->currentIndex() < 0)
            combo->setCurrentIndex(combo->findText(plainText(value)));
    } else if (auto *view = qobject_cast<TPictureView *>(e.editor)) {
        if (e.null)
            view->clear();
        else
            view->setPictureData(value.toByteArray());
    }
}

QVariant PropertyGrid::editorValue(const Entry &e) const
{
    if (auto *edit = qobject_cast<QLineEdit *>(e.editor)) {
        QString text = edit->text();
        // A line that shows its value formatted and was left as shown holds that value.
        if (e.field.editFormat && e.field.kind != GridField::Text && text == e.field.editFormat(e.stored))
            return e.stored;
        switch (e.field.kind) {
        // Empty text is null only while the field still is null; once the user has typed, it is an
        // empty string.
        case GridField::Text: return text.isEmpty() && e.null ? QVariant() : QVariant(text);
        case GridField::Decimal: {
            text = text.trimmed();
            if (text.isEmpty())
                return QVariant();
            // "12,5", "12." and ".5" as the number they read as; any other
            // text as typed, for the check where it is stored to refuse. A
            // line that shows numbers in the user's notation ("2,350") gives
            // them as typed, for its caller to read in that notation.
            static const QRegularExpression plain(QStringLiteral("^-?(\\d+[.,]?\\d*|[.,]\\d+)$"));
            if (e.field.editFormat || !plain.match(text).hasMatch())
                return text;
            // Examples: "12,5" gives "12.5", "12." gives "12", ".5" gives "0.5" and "-,5" gives
            // "-0.5". The result is still text.
            text.replace(QLatin1Char(','), QLatin1Char('.'));
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
            if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1String("-.")))
                text.insert(text.indexOf(QLatin1Char('.')), QLatin1Char('0'));
            return text;
        }
        case GridField::Integer: {
            text = text.trimmed();
            bool ok = false;
            // " 42 " gives the number 42, "4x" is returned as typed, and empty text gives null.
            const qlonglong n = text.toLongLong(&ok);
            if (ok)
                return n;
            return text.isEmpty() ? QVariant() : QVariant(text);
        }
        default: return e.stored;
        }
    }
    if (auto *combo = qobject_cast<QComboBox *>(e.editor))
        return combo->currentIndex() < 0 ? QVariant() : combo->currentData();
    return e.stored;
}

void PropertyGrid::setValue(const QString &name, const QVariant &value)
{
    auto it = m_fields.find(name);
    if (it != m_fields.end())
        showValue(*it, value);
}

QVariant PropertyGrid::value(const QString &name) const
{
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        return QVariant();
    // A formatted read-only line shows a text that is not the value.
    if (it->field.format && (!it->field.editable || m_readOnly))
        return it->stored;
    return editorValue(*it);
}

QString PropertyGrid::text(const QString &name) const
{
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        return QString();
    if (auto *edit = qobject_cast<QLineEdit *>(it->editor))
        return edit->text();
    if (auto *combo = qobject_cast<QComboBox *>(it->editor))
        return combo->currentText();
    return QString();
}

void PropertyGrid::clearValues()
{
    for (auto it = m_fields.begin(); it != m_fields.end(); ++it)
        showValue(*it, QVariant());
}

QStringList PropertyGrid::fieldNames() const
{
    return m_order;
}

void PropertyGrid::userEdited(const QString &name)
{
    // Ignored while m_loading is set. The stored value changes first, then the model cell in the
    // field's column on the bound row. A model that answers with dataChanged for that row makes
    // reload show every line again from the model. valueEdited is emitted with or without a model.
    if (m_loading)
        return;
    auto it = m_fields.find(name);
    if (it == m_fields.end())
        return;
    const QVariant v = editorValue(*it);
    it->stored = v;
    if (m_model && m_row >= 0 && m_resolver) {
        const int column = m_resolver(it->field.field);
        if (column >= 0)
            m_model->setData(m_model->index(m_row, column), v, Qt::EditRole);
    }
    Q_EMIT valueEdited(name, v);
}

void PropertyGrid::setSource(QAbstractItemModel *model, int row, ColumnResolver resolver)
{
    // Signals from the previous model are dropped first, so only the bound model reloads the grid.
    for (const auto &c : m_modelConnections)
        disconnect(c);
    m_modelConnections.clear();
    m_model = model;
    m_row = row;
    m_resolver = resolver;
    if (model && !m_resolver) {
        // The default resolver looks for a column header equal to the field name in any letter
        // case, so "price" finds "Price". A field with no column shows null.
        m_resolver = [model](const QString &field) {
            for (int c = 0; c < model->columnCount(); ++c)
                if (model->headerData(c, Qt::Horizontal).toString().compare(field, Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        };
    }
    if (model) {
        m_modelConnections << connect(model, &QAbstractItemModel::modelReset, this, &PropertyGrid::reload)
                           << connect(model, &QAbstractItemModel::dataChanged, this,
                                      [this](const QModelIndex &tl, const QModelIndex &br) {
                                          // Only a change that touches the bound row reloads; a
                                          // change to rows 3 to 5 reloads a grid on row 4.
                                          if (m_row >= tl.row() && m_row <= br.row())
                                              reload();
                                      });
    }
    reload();
}

void PropertyGrid::setSourceRow(int row)
{
    m_row = row;
    reload();
}

void PropertyGrid::reload()
{
    if (!m_model)
        return;
    // A row outside the model, such as -1, shows every field as null.
    const bool hasRow = m_row >= 0 && m_row < m_model->rowCount();
    for (const QString &name : std::as_const(m_order)) {
        Entry &e = m_fields[name];
        const int column = hasRow && m_resolver ? m_resolver(e.field.field) : -1;
        showValue(e, column >= 0 ? m_model->index(m_row, column).data(Qt::EditRole) : QVariant());
    }
}

bool PropertyGrid::eventFilter(QObject *watched, QEvent *event)
{
    // A double click on a picture emits its field name, the editor's object name, and goes no
    // further.
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *view = qobject_cast<TPictureView *>(watched)) {
            Q_EMIT pictureActivated(view->objectName());
            return true;
        }
    }
    if (m_enterMovesOn && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (auto *w = qobject_cast<QWidget *>(watched)) {
                // Ends the edit (editingFinished) and goes on to the next line.
                QWidget *next = w->nextInFocusChain();
                // Walks the focus chain to the next widget shown inside the grid that takes
                // StrongFocus, so read-only and hidden lines are skipped. Coming back to w means
                // there is none.
                while (next && next != w && (!next->isVisibleTo(this) || next->focusPolicy() != Qt::StrongFocus))
                    next = next->nextInFocusChain();
                if (next)
                    next->setFocus(Qt::TabFocusReason);
                // Enter is consumed even when focus stays, so the editor never sees it. Moving
                // focus ends the edit through editingFinished.
                return true;
            }
        }
    }
    return QTableWidget::eventFilter(watched, event);
}

} // namespace kzo

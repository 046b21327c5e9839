#pragma once

// Checks that the captions of a window can be read: each label's text fits
// the label, and stands clear of every other control around it. Header only.

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>
#include <QStyle>
#include <QTextDocument>
#include <QWidget>

namespace testshell {

// Where a label draws its text, in the coordinates of `root`.
inline QRect labelTextRect(const QLabel *label, const QWidget *root)
{
    const QFontMetrics fm(label->font());
    const QRect box =
        label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
    QString text = label->text();
    text.remove(QLatin1Char('&'));
    QRect drawn;
    if (label->wordWrap())
        drawn = fm.boundingRect(box, int(label->alignment()) | Qt::TextWordWrap, text);
    else
        drawn = QStyle::alignedRect(
            label->layoutDirection(), label->alignment(),
            QSize(fm.horizontalAdvance(text), fm.height() * int(text.count(QLatin1Char('\n')) + 1)), box);
    return QRect(label->mapTo(root, drawn.topLeft()), drawn.size());
}

// The visible labels of `root` whose text is wider than the label, or comes
// nearer than `gap` pixels to another visible control (containers around
// the label aside); one line per fault.
inline QStringList captionFaults(QWidget *root, int gap = 3)
{
    QStringList faults;
    const auto widgets = root->findChildren<QWidget *>();
    for (QLabel *label : root->findChildren<QLabel *>()) {
        const QString text = label->text();
        if (!label->isVisible() || text.trimmed().isEmpty() || Qt::mightBeRichText(text)
            || label->visibleRegion().isEmpty())
            continue;
        const QString name = label->objectName().isEmpty() ? text : label->objectName();
        const QFontMetrics fm(label->font());
        if (!label->wordWrap() && !text.contains(QLatin1Char('\n'))
            && fm.horizontalAdvance(QString(text).remove(QLatin1Char('&'))) > label->contentsRect().width())
            faults << QStringLiteral("%1: \"%2\" is cut (%3 of %4 pixels)")
                          .arg(name, text)
                          .arg(fm.horizontalAdvance(text))
                          .arg(label->contentsRect().width());
        const QRect own(label->mapTo(root, QPoint(0, 0)), label->size());
        const QRect textRect = labelTextRect(label, root);
        for (QWidget *other : widgets) {
            if (other == label || !other->isVisible() || other->visibleRegion().isEmpty() || other->isAncestorOf(label)
                || label->isAncestorOf(other))
                continue;
            const QRect rect(other->mapTo(root, QPoint(0, 0)), other->size());
            if (rect.contains(own)) // a panel or frame around the label
                continue;
            if (auto *l = qobject_cast<QLabel *>(other)) {
                // Another text: only its text counts, and only side by side.
                if (!l->text().trimmed().isEmpty() && !Qt::mightBeRichText(l->text())
                    && labelTextRect(l, root).intersects(textRect.adjusted(-gap, 0, gap, 0)))
                    faults << QStringLiteral("%1: \"%2\" runs into \"%3\"").arg(name, text, l->text());
                continue;
            }
            if (rect.intersects(textRect.adjusted(-gap, -gap, gap, gap)))
                faults << QStringLiteral("%1: \"%2\" touches %3 (%4)")
                              .arg(name, text, other->objectName(),
                                   QString::fromLatin1(other->metaObject()->className()));
        }
    }
    faults.removeDuplicates();
    return faults;
}

} // namespace testshell

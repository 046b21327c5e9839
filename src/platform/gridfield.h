#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

namespace kzo {

// One line of a vertical grid (PropertyGrid): a field's caption on the left
// and its value on the right. Screens keep their lists of these beside their
// rules; the grid, a dataset binding and the checks of typed text read them.
struct GridField
{
    enum Kind {
        Text,    // free text; a NULL shows as empty text and stays NULL while empty
        Decimal, // a number with up to `decimals` decimals, as text; empty is NULL
        Integer, // a whole number; empty is NULL
        Choice,  // one of `choices` (shown text, stored value)
        Picture, // picture bytes (JPEG), `height` pixels high
    };

    QString name = {};    // the line's object name (for the editor too)
    QString caption = {}; // shown on the left; empty: the field name
    QString field = {};   // the column it shows
    Kind kind = Text;
    bool editable = true;
    QString hint = {}; // tooltip of the line
    int maxLength = 0;
    int decimals = 4;
    QList<QPair<QString, QVariant>> choices = {};
    int height = 0; // picture lines
    // The text a read-only line shows for a value (default: the value as text).
    std::function<QString(const QVariant &)> format = {};
    // The text an editable line shows for a value (default: the value as
    // text, a Decimal cut to `decimals`). A number line gives what is typed
    // over it as typed, for the caller to read in the user's notation.
    std::function<QString(const QVariant &)> editFormat = {};
};

} // namespace kzo

#pragma once

// Tests reach a window's widgets the way a user's tools do: by object name,
// never through the window's members.

#include <QObject>
#include <QString>
#include <QtGlobal>

namespace testui {

// The child of `root` of type T named `name` (searched through all
// descendants). A missing one stops the test run naming what was looked for,
// instead of a crash on a null pointer later.
template <class T> T *child(const QObject *root, const char *name)
{
    T *found = root->findChild<T *>(QString::fromLatin1(name));
    if (!found)
        qFatal("no %s named \"%s\" under %s \"%s\"", T::staticMetaObject.className(), name,
               root->metaObject()->className(), qPrintable(root->objectName()));
    return found;
}

template <class T> T *child(const QObject &root, const char *name)
{
    return child<T>(&root, name);
}

// The same under a window held by a smart pointer (std::unique_ptr, QPointer).
template <class T, class Holder>
requires requires(const Holder &h)
{
    static_cast<const QObject *>(h.get());
}
T *child(const Holder &root, const char *name)
{
    return child<T>(root.get(), name);
}

} // namespace testui

#pragma once
// What an assistive technology finds: every object reachable from a widget by walking the
// accessibility interfaces' children, as an AT-SPI client walks the bus.
#include <QAccessible>
#include <QAccessibleInterface>
#include <QList>
#include <QWidget>

#include <gtest/gtest.h>

namespace testsupport {

struct TAccessibleNode {
    QAccessible::Role Role;
    QString Name;
    QString Description;
    QObject *Object;
};

inline void collectAccessible(QAccessibleInterface *iface, QList<TAccessibleNode> &out, int depth)
{
    // Deep enough for any window of this program; a cycle in the tree must not hang the test.
    if (!iface || depth > 32)
        return;
    out.append({iface->role(), iface->text(QAccessible::Name), iface->text(QAccessible::Description), iface->object()});
    for (int i = 0; i < iface->childCount(); ++i)
        collectAccessible(iface->child(i), out, depth + 1);
}

inline QList<TAccessibleNode> AccessibleTree(QWidget *root)
{
    QList<TAccessibleNode> out;
    collectAccessible(QAccessible::queryAccessibleInterface(root), out, 0);
    return out;
}

// The object of the first node with the role and name, as a screen reader's user finds a control;
// null when there is none.
inline QObject *FindAccessible(QWidget *root, QAccessible::Role role, const QString &name)
{
    for (const TAccessibleNode &n : AccessibleTree(root))
        if (n.Role == role && n.Name == name)
            return n.Object;
    return nullptr;
}

// The control of that role and name as a widget of type T; a failure of the running test when
// there is none.
template <typename T>
T *FindControl(QWidget *root, QAccessible::Role role, const QString &name)
{
    auto *found = qobject_cast<T *>(FindAccessible(root, role, name));
    EXPECT_NE(found, nullptr) << "no control " << name.toStdString();
    return found;
}

} // namespace testsupport

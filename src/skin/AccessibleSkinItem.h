// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAccessible>

namespace kavio {

class AccessibleSkinItemHost;

// One part of a skinned widget that is no widget of its own (an item of the
// clutter bar or of a pop-up strip, a playlist row), as screen readers see
// it: a child of its widget's interface at a fixed index, which that
// interface describes and presses. Made and deleted by the host. Main
// thread.
class AccessibleSkinItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleSkinItem(AccessibleSkinItemHost* host, int index);

    int index() const { return index_; }
    AccessibleSkinItemHost* host() const { return host_; }
    // Whether the host still has the part (a row may be gone before the
    // host drops its child).
    bool exists() const;
    // Marks the child dropped: it is invalid from then on.
    void drop() { dropped_ = true; }

    bool isValid() const override;
    QObject* object() const override { return nullptr; }
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QString text(QAccessible::Text t) const override;
    void setText(QAccessible::Text, const QString&) override { }
    QRect rect() const override;
    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    QStringList actionNames() const override;
    void doAction(const QString& actionName) override;
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    AccessibleSkinItemHost* host_;
    int index_;
    bool dropped_ = false;
};

} // namespace kavio

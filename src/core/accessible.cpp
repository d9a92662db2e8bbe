#include "core/accessible.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QWindow>
#include <QWidget>

namespace {

// Qt 6.4's bridge to AT-SPI reports no "checkable" state, so an unticked
// item was read as a plain one, and no menu role for an item that opens a
// submenu. Here a tickable item is a check box, whose "not checked" a
// screen reader says, and one that opens a submenu a popup menu. Qt's own
// menu and item interfaces are not exported, and its menus own only items
// of its menu-item role (any other is no child of theirs, and a screen
// reader drops an object that its parent does not hold), so the menus, the
// menu bars and all their items are this file's.
class MenuItem : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItem(QWidget* menuOrBar, QAction* item)
        : owner(menuOrBar)
        , action(item)
    {
    }

    bool isValid() const override { return action && owner; }
    QObject* object() const override { return action; }
    QWindow* window() const override { return owner ? owner->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(owner); }
    int childCount() const override { return action->menu() ? 1 : 0; }
    QAccessibleInterface* child(int index) const override
    {
        return index == 0 && action->menu() ? QAccessible::queryAccessibleInterface(action->menu()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child && child->object() == action->menu() ? 0 : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAccessibleInterface* submenu = child(0);
        return submenu && submenu->rect().contains(x, y) ? submenu : nullptr;
    }
    QRect rect() const override
    {
        if (auto* bar = qobject_cast<QMenuBar*>(owner.data()))
            return bar->actionGeometry(action).translated(bar->mapToGlobal(QPoint(0, 0)));
        if (auto* menu = qobject_cast<QMenu*>(owner.data()))
            return menu->actionGeometry(action).translated(menu->mapToGlobal(QPoint(0, 0)));
        return {};
    }
    QAccessible::Role role() const override
    {
        if (action->isSeparator())
            return QAccessible::Separator;
        if (action->isCheckable())
            return QAccessible::CheckBox;
        return action->menu() ? QAccessible::PopupMenu : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (owner && (!owner->testAttribute(Qt::WA_WState_Visible) || !action->isVisible()))
            s.invisible = true;
        if (auto* menu = qobject_cast<QMenu*>(owner.data()); menu && menu->activeAction() == action)
            s.focused = true;
        if (auto* bar = qobject_cast<QMenuBar*>(owner.data()); bar && bar->activeAction() == action)
            s.focused = true;
        s.focusable = !action->isSeparator();
        s.disabled = action->isSeparator() || !action->isEnabled();
        s.checkable = action->isCheckable();
        s.checked = action->isChecked();
        s.hasPopup = action->menu() != nullptr;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return {};
        // The text as shown: "&&" is an ampersand, a lone "&" marks the key.
        QString name = action->text();
        for (qsizetype i = 0; i < name.size(); ++i)
            if (name[i] == u'&')
                name.remove(i, 1);
        return name;
    }
    void setText(QAccessible::Text, const QString&) override {}
    void* interface_cast(QAccessible::InterfaceType t) override
    {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        if (!action || action->isSeparator())
            return {};
        if (action->menu())
            return {showMenuAction()};
        return action->isCheckable() ? QStringList{toggleAction(), pressAction()} : QStringList{pressAction()};
    }
    void doAction(const QString& name) override
    {
        if (!action->isEnabled())
            return;
        if (name == pressAction() || name == toggleAction()) {
            action->trigger();
        } else if (name == showMenuAction()) {
            if (action->menu() && action->menu()->isVisible())
                action->menu()->hide();
            else if (auto* bar = qobject_cast<QMenuBar*>(owner.data()))
                bar->setActiveAction(action);
            else if (auto* menu = qobject_cast<QMenu*>(owner.data()))
                menu->setActiveAction(action);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QWidget> owner;  // the QMenu or the QMenuBar that holds the item
    QPointer<QAction> action;
};

// A menu or a menu bar: its items are its actions, in order.
class Menu : public QAccessibleWidget {
public:
    explicit Menu(QWidget* w)
        : QAccessibleWidget(w, qobject_cast<QMenuBar*>(w) ? QAccessible::MenuBar : QAccessible::PopupMenu)
    {
    }
    int childCount() const override { return int(widget()->actions().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAction*> items = widget()->actions();
        return index >= 0 && index < items.size() ? QAccessible::queryAccessibleInterface(items[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return child ? int(widget()->actions().indexOf(qobject_cast<QAction*>(child->object()))) : -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override
    {
        QAction* item = nullptr;
        if (auto* bar = qobject_cast<QMenuBar*>(widget()))
            item = bar->actionAt(bar->mapFromGlobal(QPoint(x, y)));
        else if (auto* menu = qobject_cast<QMenu*>(widget()))
            item = menu->actionAt(menu->mapFromGlobal(QPoint(x, y)));
        return item ? QAccessible::queryAccessibleInterface(item) : nullptr;
    }
    // A submenu belongs to the item that opens it.
    QAccessibleInterface* parent() const override
    {
        if (auto* menu = qobject_cast<QMenu*>(widget())) {
            QAction* opener = menu->menuAction();
            for (QObject* o : opener->associatedObjects())
                if ((qobject_cast<QMenu*>(o) || qobject_cast<QMenuBar*>(o))
                    && static_cast<QWidget*>(o)->actions().contains(opener))
                    return QAccessible::queryAccessibleInterface(opener);
        }
        return QAccessibleWidget::parent();
    }
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (own.isEmpty() && t == QAccessible::Name)
            return widget()->windowTitle();
        return own;
    }
};

// The information screen's links.
class Link : public QAccessibleWidget {
public:
    explicit Link(QWidget* w)
        : QAccessibleWidget(w, QAccessible::Link)
    {
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return static_cast<QLabel*>(widget())->text();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // A plain top-level QWidget is announced as a "filler"; a screen reader
    // looks for a window. Screens mark themselves with this property.
    if (auto* widget = qobject_cast<QWidget*>(object)) {
        if (widget->isWindow() && widget->property("kelvoraWindow").toBool())
            return new QAccessibleWidget(widget, QAccessible::Window);
        if (widget->property("kelvoraLink").toBool())
            return new Link(widget);
        if (qobject_cast<QMenu*>(widget) || qobject_cast<QMenuBar*>(widget))
            return new Menu(widget);
        return nullptr;
    }
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    for (QObject* owner : action->associatedObjects())
        if (qobject_cast<QMenu*>(owner) || qobject_cast<QMenuBar*>(owner))
            return new MenuItem(static_cast<QWidget*>(owner), action);
    return nullptr;
}

} // namespace

void App_SetupAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

void Label_MakeLink(QLabel* label)
{
    label->setProperty("kelvoraLink", true);
    label->setFocusPolicy(Qt::StrongFocus);
    // With assistive technology on, the label's interface was made when it
    // got its text, as a plain label's; dropped, the next one is a link's.
    if (QAccessible::isActive())
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(label)));
}

#include "menu_access.h"

#include "from_utf8.h"
#include "window_words.h"

#include <QAccessible>
#include <QAction>
#include <QMenu>
#include <QPointer>
#include <QStyle>
#include <QWindow>

namespace offtide::qt {

namespace {

// Marks a menu whose items are ours to name.
constexpr char kNamedByWords[] = "offtideItemsNamedByWords";

// Works around Qt's menu items naming themselves by QAction::text(), the
// caption as drawn, with no accessible name of their own to set; Qt's
// item class is private, so it cannot be told otherwise. Qt's menu makes
// its item only where no interface is known for the action yet, and an
// object has one interface, so this item stands in for Qt's rather than
// wrapping it: it says and does what Qt's does (Qt 6.4), bar the name and
// that a press closes the menu, as a click does. No Qt report is known;
// it can go once a QAction can carry an accessible name.
class MenuItemAccess : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    MenuItemAccess(QMenu* menu, QAction* action) : menu_(menu), action_(action) {}

    bool isValid() const override { return menu_ && action_; }
    QObject* object() const override { return action_; }
    QWindow* window() const override { return menu_ ? menu_->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(menu_); }
    // The program's menus have no submenus.
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name || !action_)
            return {};
        return FromUtf8(offtide::AccessibleName(action_->text().toStdString()));
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = menu_->actionGeometry(action_);
        return QRect(menu_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        return action_ && action_->isSeparator() ? QAccessible::Separator : QAccessible::MenuItem;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        if (!isValid())
            return s;
        s.invisible = !menu_->isVisible() || !action_->isVisible();
        s.focused = menu_->activeAction() == action_;
        s.hotTracked = menu_->style()->styleHint(QStyle::SH_Menu_MouseTracking, nullptr, menu_);
        s.disabled = action_->isSeparator() || !action_->isEnabled();
        s.checkable = action_->isCheckable();
        s.checked = action_->isChecked();
        return s;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override
    {
        if (!action_ || action_->isSeparator())
            return {};
        return {pressAction()};
    }
    // As a click on it: the menu closes, then the item does its work.
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !isValid() || action_->isSeparator() || !action_->isEnabled())
            return;
        menu_->hide();
        action_->trigger();
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QMenu> menu_;
    QPointer<QAction> action_;
};

// Qt asks the factories for an action's interface as its menu first
// lists it; an action of a menu not marked is left to Qt.
QAccessibleInterface* MenuItemFactory(const QString& className, QObject* object)
{
    if (className != QLatin1String("QAction"))
        return nullptr;
    auto* action = qobject_cast<QAction*>(object);
    if (!action)
        return nullptr;
    for (QObject* owner : action->associatedObjects()) {
        auto* menu = qobject_cast<QMenu*>(owner);
        if (menu && menu->property(kNamedByWords).toBool())
            return new MenuItemAccess(menu, action);
    }
    return nullptr;
}

}  // namespace

void NameItemsByTheirWords(QMenu* menu)
{
    // Once for the program; the last factory installed is asked first.
    static const bool installed = (QAccessible::installFactory(MenuItemFactory), true);
    (void)installed;
    menu->setProperty(kNamedByWords, true);
}

}  // namespace offtide::qt

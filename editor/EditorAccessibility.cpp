#include "editor/EditorAccessibility.h"

#include <Qsci/qsciscintilla.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>

namespace editoraccessibility {
namespace {

QAccessibleInterface* factory(const QString&, QObject* object) {
    // While assistive technology is active, the control's own object answers.
    if (QAccessible::isActive())
        return nullptr;
    auto* edit = qobject_cast<QsciScintilla*>(object);
    if (!edit)
        return nullptr;
    return new QAccessibleWidget(edit, QAccessible::EditableText);
}

class ActivationFollower : public QAccessible::ActivationObserver {
public:
    void accessibilityActiveChanged(bool) override {
        // Objects made for the old state are dropped; Qt asks the factories again.
        for (QWidget* widget : QApplication::allWidgets())
            if (auto* edit = qobject_cast<QsciScintilla*>(widget))
                if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(edit))
                    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
};

} // namespace

void install() {
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
    static ActivationFollower follower;
    QAccessible::installActivationObserver(&follower);
}

} // namespace editoraccessibility

#include "app/shell/keyboard_access.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QTabWidget>
#include <QTextEdit>

namespace tarvenix::shell {

void label_field(QLabel* label, QWidget* field, const QString& description) {
    label->setBuddy(field);
    if (!description.isEmpty()) {
        field->setAccessibleDescription(description);
    }
}

void name_widget(QWidget* widget, const QString& name, const QString& description) {
    widget->setAccessibleName(name);
    if (!description.isEmpty()) {
        widget->setAccessibleDescription(description);
    }
}

namespace {

bool is_box(const QWidget* widget) {
    return qobject_cast<const QAbstractItemView*>(widget) != nullptr ||
           qobject_cast<const QTextEdit*>(widget) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(widget) != nullptr;
}

QString label_text(const QLayoutItem* item) {
    const auto* label = item != nullptr ? qobject_cast<const QLabel*>(item->widget()) : nullptr;
    return label != nullptr ? label->text().remove(QLatin1Char('&')).trimmed() : QString();
}

// The caption right above `widget` in the box layout that holds it, if that is a label.
QString caption_above(const QWidget* widget) {
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr || parent->layout() == nullptr) {
        return {};
    }
    QList<QLayout*> layouts = {parent->layout()};
    while (!layouts.isEmpty()) {
        QLayout* layout = layouts.takeFirst();
        auto* box = qobject_cast<QBoxLayout*>(layout);
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem* item = layout->itemAt(i);
            if (item->layout() != nullptr) {
                layouts.push_back(item->layout());
            } else if (item->widget() == widget && box != nullptr &&
                       box->direction() == QBoxLayout::TopToBottom && i > 0) {
                return label_text(layout->itemAt(i - 1));
            }
        }
    }
    return {};
}

// The panel around `widget` (a frame named "panel", "sidebar" or "detailCard").
QWidget* panel_of(QWidget* widget, QWidget* root) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        const QString name = up->objectName();
        if (name == QLatin1String("panel")) {
            return up;
        }
        if (up == root) {
            break;
        }
    }
    return nullptr;
}

void name_boxes(QWidget* root) {
    QList<QWidget*> boxes;
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (is_box(widget) && widget->accessibleName().isEmpty()) {
            boxes.push_back(widget);
        }
    }
    for (QWidget* box : boxes) {
        const QString above = caption_above(box);
        if (!above.isEmpty()) {
            box->setAccessibleName(above);
            continue;
        }
        QWidget* panel = panel_of(box, root);
        if (panel == nullptr || panel->layout() == nullptr || panel->layout()->count() < 2) {
            // A dialog's one text box or table reads as the dialog's title.
            int in_window = 0;
            for (QWidget* other : root->findChildren<QWidget*>()) {
                in_window += is_box(other) ? 1 : 0;
            }
            if (in_window == 1 && root->isWindow() && !root->windowTitle().isEmpty()) {
                box->setAccessibleName(root->windowTitle());
            }
            continue;
        }
        int in_panel = 0;
        for (QWidget* other : panel->findChildren<QWidget*>()) {
            in_panel += is_box(other) && panel_of(other, root) == panel ? 1 : 0;
        }
        const QString heading = label_text(panel->layout()->itemAt(0));
        if (in_panel == 1 && !heading.isEmpty()) {
            box->setAccessibleName(heading);
            const QString subtitle = label_text(panel->layout()->itemAt(1));
            if (box->accessibleDescription().isEmpty() && !subtitle.isEmpty()) {
                box->setAccessibleDescription(subtitle);
            }
        }
    }
}

// Watches a table's key presses: Enter and Delete press their buttons, other keys go on to the table.
class TableKeys : public QObject {
public:
    TableKeys(QAbstractItemView* table, QAbstractButton* default_button, QAbstractButton* delete_button)
        : QObject(table), default_button_(default_button), delete_button_(delete_button) {
        table->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) {
            return QObject::eventFilter(watched, event);
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() != Qt::NoModifier && key->modifiers() != Qt::KeypadModifier) {
            return false;
        }
        QAbstractButton* button = nullptr;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            button = default_button_;
        } else if (key->key() == Qt::Key_Delete) {
            button = delete_button_;
        }
        if (button == nullptr) {
            return false;
        }
        if (button->isEnabled()) {
            button->click();
        }
        return true;
    }

private:
    QPointer<QAbstractButton> default_button_;
    QPointer<QAbstractButton> delete_button_;
};

// Brings the focused widget into view in every scroll area it sits in, innermost first. A scroll area
// does so itself only when Tab moves the focus between two of its own widgets, not when the focus
// arrives from outside (the tab bar, a button above it) or by a mnemonic or a click.
void reveal_focus(QWidget* focused) {
    QWidget* shown = focused;
    for (QWidget* up = focused != nullptr ? focused->parentWidget() : nullptr;
         up != nullptr && !shown->isWindow(); up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up);
            area != nullptr && area->widget() != nullptr && area->widget()->isAncestorOf(focused)) {
            area->ensureWidgetVisible(focused, 8, 8);
        }
        shown = up;
    }
}

void follow_focus_in_scroll_areas() {
    // Once per application object (a test program may make a second one).
    static QPointer<QCoreApplication> following;
    if (qApp == nullptr || following == QCoreApplication::instance()) {
        return;
    }
    following = QCoreApplication::instance();
    QObject::connect(qApp, &QApplication::focusChanged, qApp,
                     [](QWidget*, QWidget* now) { reveal_focus(now); });
}

}  // namespace

void apply_access(QWidget* root) {
    follow_focus_in_scroll_areas();
    name_boxes(root);
    for (QAbstractItemView* view : root->findChildren<QAbstractItemView*>()) {
        view->setTabKeyNavigation(false);
    }
    for (QTextEdit* box : root->findChildren<QTextEdit*>()) {
        box->setTabChangesFocus(true);
    }
    for (QPlainTextEdit* box : root->findChildren<QPlainTextEdit*>()) {
        box->setTabChangesFocus(true);
    }
    // A scroll area that holds a page or a panel would be a stop of its own with nothing to read; the
    // widgets inside it bring it into view as they take the focus.
    for (QScrollArea* area : root->findChildren<QScrollArea*>()) {
        area->setFocusPolicy(Qt::NoFocus);
    }
    if (auto* area = qobject_cast<QScrollArea*>(root)) {
        area->setFocusPolicy(Qt::NoFocus);
    }
}

void set_tab_chain(std::initializer_list<QWidget*> widgets) {
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous != nullptr) {
            QWidget::setTabOrder(previous, widget);
        }
        previous = widget;
    }
}

void bind_table_keys(QAbstractItemView* table, QAbstractButton* default_button,
                     QAbstractButton* delete_button) {
    new TableKeys(table, default_button, delete_button);
}

void add_page_shortcuts(QTabWidget* tabs) {
    const auto step = [tabs](int by) {
        if (tabs->count() > 0) {
            tabs->setCurrentIndex((tabs->currentIndex() + by + tabs->count()) % tabs->count());
        }
    };
    const struct {
        QKeySequence keys;
        int by;
    } shortcuts[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& each : shortcuts) {
        auto* shortcut = new QShortcut(each.keys, tabs->window());
        shortcut->setContext(Qt::WindowShortcut);
        const int by = each.by;
        QObject::connect(shortcut, &QShortcut::activated, tabs, [step, by] { step(by); });
    }
}

}  // namespace tarvenix::shell

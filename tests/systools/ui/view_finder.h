#pragma once

// Finds the widgets of a page's view the way an operator names them: a widget by its object name, a
// button by its text (a button's object name carries its style role, "primary" or "danger").

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QString>
#include <QWidget>

namespace tarvenix::test {

template <class W>
W* named_in(QWidget* view, const char* name) {
    W* found = view->findChild<W*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << "no " << name;
    return found;
}

// How many widgets of the application are named `name` (a page's view carries its page's name, so this
// says whether a view was built).
inline int widgets_named(const char* name) {
    int count = 0;
    for (const QWidget* each : QApplication::allWidgets()) {
        count += each->objectName() == QLatin1String(name) ? 1 : 0;
    }
    return count;
}

inline QPushButton* button_in(QWidget* view, const QString& text) {
    for (QPushButton* each : view->findChildren<QPushButton*>()) {
        if (each->text() == text) {
            return each;
        }
    }
    ADD_FAILURE() << "no button " << text.toStdString();
    return nullptr;
}

}  // namespace tarvenix::test

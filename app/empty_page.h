#pragma once

#include <QWidget>

namespace tarvenix {

// A tab whose feature has not been built into the window yet: it holds nothing and claims nothing.
class EmptyPage : public QWidget {
    Q_OBJECT

public:
    EmptyPage(const QString& object_name, QWidget* parent = nullptr);
};

}  // namespace tarvenix

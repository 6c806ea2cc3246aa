#include "app/shell/page_scroll.h"

#include <QFrame>
#include <QScrollArea>

namespace tarvenix {

QScrollArea* wrap_in_scroll_area(QWidget* content) {
    auto* area = new QScrollArea(content->parentWidget());
    area->setObjectName(QStringLiteral("pageScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}

QWidget* scrolled_content(QWidget* tab) {
    if (auto* area = qobject_cast<QScrollArea*>(tab); area != nullptr && area->widget() != nullptr) {
        return area->widget();
    }
    return tab;
}

}  // namespace tarvenix

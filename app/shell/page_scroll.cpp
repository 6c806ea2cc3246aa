#include "app/shell/page_scroll.h"

#include <QFrame>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tarvenix::shell {

namespace {

// Holds the page inside the scroll area. A scroll area asks content whose height depends on its width
// (a bar of buttons that wraps) for its preferred height at that width and scrolls when the room is
// smaller, although a table or a splitter in the page could give way. The holder answers with the
// smallest height the page can take at that width instead, so a page scrolls only when it truly cannot
// shrink any further.
class PageHolder : public QWidget {
public:
    explicit PageHolder(QWidget* page) {
        setObjectName(QStringLiteral("pageHolder"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page);
    }
    bool hasHeightForWidth() const override { return layout()->hasHeightForWidth(); }
    int heightForWidth(int width) const override { return layout()->totalMinimumHeightForWidth(width); }
};

}  // namespace

QScrollArea* make_page_scroll_area(QWidget* parent) {
    auto* area = new QScrollArea(parent);
    area->setObjectName(QStringLiteral("pageScroll"));
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    return area;
}

void set_page_content(QScrollArea* area, QWidget* content) {
    area->setWidget(new PageHolder(content));
}

QScrollArea* wrap_in_scroll_area(QWidget* content) {
    QScrollArea* area = make_page_scroll_area(content->parentWidget());
    set_page_content(area, content);
    return area;
}

QWidget* scrolled_content(QWidget* tab) {
    if (auto* area = qobject_cast<QScrollArea*>(tab); area != nullptr && area->widget() != nullptr) {
        if (QLayout* holder = area->widget()->layout(); holder != nullptr && holder->count() == 1) {
            return holder->itemAt(0)->widget();
        }
        return area->widget();
    }
    return tab;
}

}  // namespace tarvenix::shell

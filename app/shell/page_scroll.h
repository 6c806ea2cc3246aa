#pragma once

class QScrollArea;
class QWidget;

namespace tarvenix::shell {

// Puts `content` into a frameless scroll area that resizes it to the visible room while there is enough,
// and scrolls it (never squeezes it below its minimum size) when there is not. The area takes the object
// name "pageScroll" and is transparent, so the content shows on whatever panel holds it.
QScrollArea* wrap_in_scroll_area(QWidget* content);
// The same scroll area, still empty; set_page_content fills it once.
QScrollArea* make_page_scroll_area(QWidget* parent);
void set_page_content(QScrollArea* area, QWidget* content);

// The content a tab shows: the page inside its scroll area, or the tab widget itself when it has none.
QWidget* scrolled_content(QWidget* tab);

}  // namespace tarvenix::shell

/*
 * Builds a blank widget identified only by its object name.
 */
#include "app/empty_page.h"

namespace tarvenix {

EmptyPage::EmptyPage(const QString& object_name, QWidget* parent) : QWidget(parent) {
    setObjectName(object_name);
}

}  // namespace tarvenix

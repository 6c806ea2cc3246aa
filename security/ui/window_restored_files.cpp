/*
 * Finds the window's RestoredFiles, or creates it on first use, through a holder object owned by
 * the window.
 */
#include "security/ui/window_restored_files.h"

namespace tarvenix::security {

namespace {

// Holds the book for the window it is a child of.
class RestoredFilesHolder : public QObject {
    Q_OBJECT

public:
    explicit RestoredFilesHolder(QObject* window) : QObject(window) {}
    std::shared_ptr<RestoredFiles> files = std::make_shared<RestoredFiles>();
};

}  // namespace

// A null window gets a new book on each call, shared with nobody. Only direct children are
// searched, so a nested object's holder is not picked up.
std::shared_ptr<RestoredFiles> window_restored_files(QObject* window) {
    if (window == nullptr) {
        return std::make_shared<RestoredFiles>();
    }
    auto* holder = window->findChild<RestoredFilesHolder*>(QString(), Qt::FindDirectChildrenOnly);
    if (holder == nullptr) {
        holder = new RestoredFilesHolder(window);
    }
    return holder->files;
}

}  // namespace tarvenix::security

#include "window_restored_files.moc"

#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QWidget;

namespace tarvenix::compact {

struct SaveFileRequest {
    QString title;
    QString directory;       // where the dialog starts
    QString proposed_name;   // the file name filled in
    QString default_suffix;  // added when the operator types a name without one ("csv", "txt")
    QStringList filters;     // "CSV files (*.csv)", "All files (*.*)"
};

// The window's folder and file pickers; nothing when the operator cancels. Tests answer them directly.
class FileChooser {
public:
    virtual ~FileChooser() = default;
    virtual std::optional<QString> choose_folder(const QString& title, const QString& start) = 0;
    virtual std::optional<QString> choose_save_file(const SaveFileRequest& request) = 0;
};

class DialogFileChooser : public FileChooser {
public:
    explicit DialogFileChooser(QWidget* parent) : parent_(parent) {}
    std::optional<QString> choose_folder(const QString& title, const QString& start) override;
    std::optional<QString> choose_save_file(const SaveFileRequest& request) override;

private:
    QWidget* parent_;
};

}  // namespace tarvenix::compact

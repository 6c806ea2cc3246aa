#pragma once

#include <memory>

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tarvenix::compact {

// Every message box of the window goes through one of these, so tests can answer them without a modal
// loop. The title is always "Tarvenix".
class Prompt {
public:
    virtual ~Prompt() = default;
    virtual void information(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void critical(const QString& text) = 0;
    // True only when the operator answers Yes.
    virtual bool question(const QString& text) = 0;
};

inline const QString PROMPT_TITLE = QStringLiteral("Tarvenix");

// The box MessageBoxPrompt shows: title "Tarvenix", `icon`, `text` and `buttons`, modal to `parent`.
std::unique_ptr<QMessageBox> build_message_box(QWidget* parent, QMessageBox::Icon icon, const QString& text,
                                               QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The real boxes, modal to `parent`.
class MessageBoxPrompt : public Prompt {
public:
    explicit MessageBoxPrompt(QWidget* parent) : parent_(parent) {}
    void information(const QString& text) override;
    void warning(const QString& text) override;
    void critical(const QString& text) override;
    bool question(const QString& text) override;

private:
    QWidget* parent_;
};

}  // namespace tarvenix::compact

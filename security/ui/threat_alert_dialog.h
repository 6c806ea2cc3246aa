#pragma once

#include <QDialog>

#include "security/threat_views.h"

class QLabel;
class QPushButton;
class QTextEdit;

namespace tarvenix::security {

// "Tarvenix Threat Alert": the count cards, the banner and the family overview of a list of detections.
// Shown modal after a scan; it can also be shown non-modal and refreshed in place with set_content. Every
// text from outside (labels, paths) is shown as plain text.
class ThreatAlertDialog : public QDialog {
    Q_OBJECT

public:
    explicit ThreatAlertDialog(QWidget* parent = nullptr);

    void set_content(const ThreatAlertContent& content);

    QLabel* detected_value() const { return detected_; }
    QLabel* dangerous_value() const { return dangerous_; }
    QLabel* suspicious_value() const { return suspicious_; }
    QLabel* banner() const { return banner_; }
    QTextEdit* overview() const { return overview_; }
    QPushButton* open_threats_button() const { return open_threats_; }
    QPushButton* close_button() const { return close_; }

signals:
    // "Open Threats Center" was pressed; the dialog then closes as accepted.
    void open_threats_center();

private:
    QLabel* detected_ = nullptr;
    QLabel* dangerous_ = nullptr;
    QLabel* suspicious_ = nullptr;
    QLabel* banner_ = nullptr;
    QTextEdit* overview_ = nullptr;
    QPushButton* open_threats_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace tarvenix::security

#pragma once

#include <QString>

namespace tarvenix {

// The few facts about the machine that the frame shows. Tests hand the window their own answers.
class HostFacts {
public:
    virtual ~HostFacts() = default;
    // Whether the process runs with administrator rights; false wherever that cannot be asked.
    virtual bool is_admin() const = 0;
    virtual QString host_name() const = 0;
};

// The answers of the running system: IsUserAnAdmin on Windows (false on any other platform, which has no
// such call), and the computer's host name.
class SystemHostFacts : public HostFacts {
public:
    bool is_admin() const override;
    QString host_name() const override;
};

}  // namespace tarvenix

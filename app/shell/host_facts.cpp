/*
 * Answers questions about the running machine from the Windows shell API and Qt, asking afresh on
 * each call.
 */
#include "app/shell/host_facts.h"

#include <QSysInfo>

#ifdef _WIN32
#include <shlobj.h>
#include <windows.h>
#endif

namespace tarvenix {

bool SystemHostFacts::is_admin() const {
#ifdef _WIN32
    return IsUserAnAdmin() != FALSE;
#else
    return false;
#endif
}

QString SystemHostFacts::host_name() const {
    return QSysInfo::machineHostName();
}

}  // namespace tarvenix

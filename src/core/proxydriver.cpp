/*
 * Registers the proxy SQL driver with a callback that reads its port setting.
 */
#include "core/proxydriver.h"

#include "core/programcfg.h"
#include "platform/db/zproxysql.h"

void RegisterProxySqlDriver(const QString& appDir)
{
    // The lambda keeps its own copy of appDir. It returns the setting's description, such as "[DB]
    // ProxyPort of vlbrk.cfg", with the value read then, which may be empty.
    db::RegisterDriver(std::make_shared<db::TZProxySQL_Driver>([appDir] {
        const QString section = QString::fromLatin1(ProxyPortSection);
        const QString key = QString::fromLatin1(ProxyPortKey);
        return db::ProxyPortSetting{QStringLiteral("[%1] %2 of vlbrk.cfg").arg(section, key),
                                    ProgramCfgValue(appDir, section, key)};
    }));
}

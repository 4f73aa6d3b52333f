#pragma once
// The proxy SQL driver ("ZProxySQL") as the program registers it at start: its port is the
// key [DB] ProxyPort of the program folder's "vlbrk.cfg". No connection of the program uses it.
#include <QString>

inline constexpr const char* ProxyPortSection = "DB";
inline constexpr const char* ProxyPortKey = "ProxyPort";

// Registers the driver; the port is read from the folder's vlbrk.cfg at each connect.
void RegisterProxySqlDriver(const QString& appDir);

/*
 * Builds an icon from the resource SVG named by Name, e.g. "stop" gives ":/icons/stop.svg".
 */
#include "app/AppIcons.h"

QIcon AppIcon(const QString& Name) {
    return QIcon(QStringLiteral(":/icons/") + Name + QStringLiteral(".svg"));
}

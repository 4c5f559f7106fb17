#pragma once
// The program's own icons, drawn as SVG in one style and kept in the program's resources.

#include <QIcon>
#include <QString>

// The icon ":/icons/<Name>.svg" ("find", "stop", "lookwise", ...).
QIcon AppIcon(const QString& Name);

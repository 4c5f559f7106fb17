#pragma once
// Whether a picture database file can be written where it is asked for, found out before any
// picture is loaded or written for it.

#include <QString>

// Why FileName cannot be written, as the system puts it ("<file>: Permission denied"); empty
// when it can. The file is written beside the target and renamed over it, so its folder must
// exist and take a new file, and no folder may stand where the file goes.
QString DataBaseOutputProblem(const QString& FileName);

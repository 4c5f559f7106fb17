#include "cli/CliOutput.h"

#include "picture/FreeImageLibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <cmath>
#include <cstdio>

bool TakeOutputFormat(QStringList& Arguments, TOutputFormat& Format, QString& Error) {
    const qsizetype i = Arguments.indexOf(QStringLiteral("--format"));
    if (i < 0)
        return true;
    const QString value = i + 1 < Arguments.size() ? Arguments[i + 1] : QString();
    if (value == QLatin1String("text"))
        Format = ofText;
    else if (value == QLatin1String("json"))
        Format = ofJson;
    else {
        Error = QStringLiteral("Bad value for --format: \"%1\" (expected text or json)").arg(value);
        return false;
    }
    Arguments.remove(i, 2);
    return true;
}

QString JsonNumber(double Value) {
    if (!std::isfinite(Value))
        return QStringLiteral("null");
    QString text = QString::number(Value, 'g', 15);
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QLatin1String(".0");
    return text;
}

QString JsonString(const QString& Value) {
    // A one-element array is the shortest way to let Qt escape a lone string.
    QString array = QString::fromUtf8(
        QJsonDocument(QJsonArray{QJsonValue(Value)}).toJson(QJsonDocument::Compact));
    return array.mid(1, array.size() - 2);
}

void WarnWithoutFreeImage() {
    if (!LoadFreeImageLibrary())
        std::fprintf(stderr, "Warning: the FreeImage library could not be loaded; "
                             "Qt's picture readers are used instead.\n");
}

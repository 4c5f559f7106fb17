#pragma once
// Small output helpers shared by the picture commands of lookwise-cli.

#include <QString>
#include <QStringList>

enum TOutputFormat { ofText, ofJson };

// Takes "--format text|json" out of Arguments; false with Error for another value.
bool TakeOutputFormat(QStringList& Arguments, TOutputFormat& Format, QString& Error);

// A double as JSON text that always reads as a number with a fraction ("100.0", "62.5").
QString JsonNumber(double Value);
// A string as a quoted JSON text.
QString JsonString(const QString& Value);

// Loads the picture library; says on stderr when Qt's readers stand in for it.
void WarnWithoutFreeImage();

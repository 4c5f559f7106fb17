#pragma once
// Helpers shared by the commands of lookwise-cli: output formats, JSON texts, the settings, and
// the warnings printed before pictures are loaded.

#include <QByteArray>
#include <QString>

class TCliParser;
struct TSettings;

enum TOutputFormat { ofText, ofJson };

void AddFormatOption(TCliParser& Parser);
// The --format given (text when none); false with Error for another value.
bool ReadFormat(const TCliParser& Parser, TOutputFormat& Format, QString& Error);

// Text for the terminal: UTF-8, with the bytes a file name kept (see platform/FileNames.h)
// written as they are, so a printed name names the file.
QByteArray TerminalText(const QString& Text);

// A double as JSON text that always reads as a number with a fraction ("100.0", "62.5").
QString JsonNumber(double Value);
// A string as a quoted JSON text.
QString JsonString(const QString& Value);

// The settings of the configuration file, as the window would start with them.
TSettings StoredSettings();

// Loads the picture library before a command loads pictures, saying on stderr when Qt's readers
// stand in for it, and warns when a debug run that crashed left its crash file.
void PrepareToLoadPictures();

#pragma once
// The command line of one lookwise-cli command: Qt's parser with the program's usage line,
// --help on every command, and the exit codes of lookwise-cli (2 for a usage error).

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// Exit codes shared by the commands.
constexpr int ExitOK = 0;
constexpr int ExitRefused = 1; // a refusal or a failure
constexpr int ExitUsage = 2;
constexpr int ExitStopped = 130; // Ctrl+C

class TCliParser {
public:
    // Command as typed ("search", "database create"); Syntax follows it in the usage line.
    TCliParser(const QString& Command, const QString& Syntax, const QString& Description);

    QCommandLineParser& Parser() { return FParser; }
    const QCommandLineParser& Parser() const { return FParser; }
    // A switch or, with ValueName, an option taking a value.
    void AddOption(const QString& Name, const QString& Description,
                   const QString& ValueName = QString());
    void AddPositional(const QString& Name, const QString& Description);

    // Parses Arguments (those after the command's name). Empty when the command should run;
    // otherwise the exit code after the help (0) or a usage error (2) was printed.
    std::optional<int> Parse(const QStringList& Arguments);

    bool IsSet(const QString& Name) const { return FParser.isSet(Name); }
    QString Value(const QString& Name) const { return FParser.value(Name); }
    QStringList Values(const QString& Name) const { return FParser.values(Name); }
    QStringList Positional() const { return FParser.positionalArguments(); }

    QString HelpText() const;

private:
    QCommandLineParser FParser;
    QString FUsage;
};

// Prints Error on stderr; returns ExitUsage.
int UsageError(const QString& Error);
// Prints Error on stderr; returns ExitRefused.
int Refusal(const QString& Error);

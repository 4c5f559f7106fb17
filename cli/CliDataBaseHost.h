#pragma once
// The terminal as the window of lookwise-cli's picture database commands: status texts go to
// stderr, the questions are answered from the command line, refusals and load or save errors
// are printed and remembered, and Ctrl+C is the Stop button.

#include "cli/CliInterrupt.h"
#include "database/DataBaseCommands.h"
#include "search/SearchHost.h"

#include <QString>

#include <functional>

class TSearchSession;

class TCliDataBaseHost : public TSearchHost {
public:
    explicit TCliDataBaseHost(bool Quiet) : FQuiet(Quiet) {}

    TSearchSession* Session = nullptr;
    // Answers a confirmation question; unset answers No (or Cancel when there is no No).
    std::function<TModalResult(TMessageId Id, TMessageButtons Buttons)> Answer;
    bool Refused = false; // a warning, an error or a load or save error was shown
    bool Stopped = false; // Ctrl+C reached the session

    void SetLabel(TStatusLabel Label, const QString& Text) override;
    QString Label(TStatusLabel Label) const override { return FLabels[int(Label)]; }
    void SetStatusBarText(const QString&) override {}
    void SetProgress(int32_t) override {}
    TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override;
    bool SelectLocation(TSearchLocation&) override { return false; }
    int32_t ResultCount() const override { return 0; }
    bool ResultListed(const QString&) const override { return false; }
    void AddResult(const QString&) override {}
    void ClearResults() override {}
    void ProcessEvents() override;

private:
    const bool FQuiet;
    QString FLabels[5];
};

// The file and name dialogs, answered from the command line.
class TCliDataBaseDialogs : public TDataBaseDialogs {
public:
    QString OpenFileName;
    QString SaveFileName;
    QString DataBaseName; // empty keeps the input box's initial text

    QString OpenDataBaseFileName() override { return OpenFileName; }
    QString SaveDataBaseFileName() override { return SaveFileName; }
    bool InputQuery(const QString&, const QString&, QString& Value) override {
        if (!DataBaseName.isEmpty())
            Value = DataBaseName;
        return true;
    }
};

// Load and save failures of the database commands arrive as information boxes.
bool IsDataBaseError(TMessageId Id);

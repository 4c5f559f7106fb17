#pragma once
// The questions and file choices the review widgets ask of the user. The main window answers
// them with real dialogs; tests answer them from a script.

#include "search/SearchHost.h"

#include <QString>

class TPrompts {
public:
    virtual ~TPrompts() = default;

    // A modal message box of a kind with a button set; returns the button chosen.
    virtual TModalResult MessageBox(const QString& Text, TMessageKind Kind,
                                    TMessageButtons Buttons) = 0;
    // The open and save file dialogs. Filter is a Qt name filter ("Text files (*.txt)");
    // an empty name when cancelled.
    virtual QString OpenFileName(const QString& Caption, const QString& Filter,
                                 const QString& InitialFileName = QString()) = 0;
    virtual QString SaveFileName(const QString& Caption, const QString& Filter,
                                 const QString& InitialFileName = QString()) = 0;
    // A one-line input box; false when cancelled, Value keeps what was typed otherwise.
    virtual bool InputQuery(const QString& Caption, const QString& Prompt, QString& Value) = 0;
};

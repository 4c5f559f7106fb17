#pragma once
// The review commands of the main window's toolbar: compare the matches full-screen, select
// matches by a criterion, delete the selected pictures to the trash, open the selected picture's
// folder.

#include "review/ReviewContext.h"

#include <QObject>

class TReviewCommands : public QObject {
    Q_OBJECT
public:
    explicit TReviewCommands(const TReviewContext& Context, QObject* Parent = nullptr);

public slots:
    // "Compare matches full-screen"
    void ToolButton8Click();
    // "Select by criteria"
    void ToolButton3Click();
    // "Delete selected pictures..."
    void ToolButtonDeleteClick();
    // "Open selected picture's folder"
    void ToolButton1Click();

private:
    TReviewContext FContext;
};

#pragma once
// What a review component is handed by the window that hosts it.

class QWidget;
class TPictureSides;
class TPrompts;
class TResultsEntries;

struct TReviewContext {
    TResultsEntries& Results;
    TPictureSides& Sides;
    TPrompts& Prompts;
    // The main window: parent of dialogs, and the monitor the full-screen view covers.
    QWidget* MainWindow = nullptr;
};

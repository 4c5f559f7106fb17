#include "review/ReviewCommands.h"

#include "review/FileContextMenu.h"
#include "review/Prompts.h"
#include "review/ResultsEntries.h"

TReviewCommands::TReviewCommands(const TReviewContext& Context, QObject* Parent)
    : QObject(Parent), FContext(Context) {}

void TReviewCommands::ToolButton8Click() {
    FContext.Prompts.MessageBox(QStringLiteral("The full-screen compare is not available yet."),
                                TMessageKind::Information, mbOK);
}

void TReviewCommands::ToolButton3Click() {
    FContext.Prompts.MessageBox(QStringLiteral("Selection by criteria is not available yet."),
                                TMessageKind::Information, mbOK);
}

void TReviewCommands::ToolButtonDeleteClick() {
    FContext.Prompts.MessageBox(QStringLiteral("Deleting pictures is not available yet."),
                                TMessageKind::Information, mbOK);
}

void TReviewCommands::ToolButton1Click() {
    const int32_t current = FContext.Results.CurrentIndex();
    if (current < 0)
        return;
    QString error;
    if (!OpenPictureFolder(FContext.Results.EntryData(current).FileName, &error))
        FContext.Prompts.MessageBox(error, TMessageKind::Error, mbOK);
}

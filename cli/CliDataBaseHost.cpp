/*
 * Serves the database commands' session on the terminal. Status labels are stored, and the current
 * file name is echoed to stderr when it changes. Confirmations are answered without asking, other
 * boxes are printed and may set Refused, and the event pump turns Ctrl+C into the session's Stop.
 */
#include "cli/CliDataBaseHost.h"

#include "cli/CliOutput.h"
#include "search/SearchSession.h"

#include <QCoreApplication>

#include <cstdio>

bool IsDataBaseError(TMessageId Id) {
    return Id == TMessageId::DataBaseLoadError || Id == TMessageId::DataBaseSaveError;
}

void TCliDataBaseHost::SetLabel(TStatusLabel Label, const QString& Text) {
    // Compared before storing, so the same status text set twice is printed once.
    const bool changed = FLabels[int(Label)] != Text;
    FLabels[int(Label)] = Text;
    if (!FQuiet && changed && Label == TStatusLabel::CurrentFileName) {
        QString status = Text;
        status.replace(QStringLiteral("&&"), QStringLiteral("&"));
        std::fprintf(stderr, "%s\n", TerminalText(status).constData());
    }
}

TModalResult TCliDataBaseHost::MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                                          TMessageButtons Buttons) {
    if (Kind == TMessageKind::Confirmation) {
        // An abort question is always answered Yes, whatever Answer would say.
        if (Id == TMessageId::AbortProcessing)
            return TModalResult::Yes;
        if (Answer)
            return Answer(Id, Buttons);
        return (Buttons & mbNo) ? TModalResult::No : TModalResult::Cancel;
    }
    std::fprintf(stderr, "%s\n", TerminalText(Text).constData());
    // Warnings and errors set Refused; information boxes set it only for database load or save
    // failures, which arrive as information.
    if (Kind != TMessageKind::Information || IsDataBaseError(Id))
        Refused = true;
    return (Buttons & mbCancel) ? TModalResult::Cancel : TModalResult::OK;
}

void TCliDataBaseHost::ProcessEvents() {
    QCoreApplication::processEvents();
    // Stopped makes Ctrl+C reach the session once, however often the pump runs afterwards.
    if (TCliInterrupt::Requested() && !Stopped && Session) {
        Stopped = true;
        Session->ToolButtonStopClick();
    }
}

#include "cli/CliDataBaseHost.h"

#include "search/SearchSession.h"

#include <QCoreApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {
std::atomic<bool> InterruptRequested{false};

extern "C" void OnDataBaseInterrupt(int) {
    InterruptRequested.store(true);
}
} // namespace

TCliInterrupt::TCliInterrupt() {
    InterruptRequested.store(false);
    struct sigaction action {};
    action.sa_handler = OnDataBaseInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FPrevious);
}

TCliInterrupt::~TCliInterrupt() {
    sigaction(SIGINT, &FPrevious, nullptr);
}

bool TCliInterrupt::Requested() {
    return InterruptRequested.load();
}

bool IsDataBaseErrorText(const QString& Text) {
    return Text.startsWith(QLatin1String("Error while loading picture database")) ||
           Text.startsWith(QLatin1String("Error while saving picture database"));
}

void TCliDataBaseHost::SetLabel(TStatusLabel Label, const QString& Text) {
    const bool changed = FLabels[int(Label)] != Text;
    FLabels[int(Label)] = Text;
    if (!FQuiet && changed && Label == TStatusLabel::CurrentFileName) {
        QString status = Text;
        status.replace(QStringLiteral("&&"), QStringLiteral("&"));
        std::fprintf(stderr, "%s\n", qPrintable(status));
    }
}

TModalResult TCliDataBaseHost::MessageBox(const QString& Text, TMessageKind Kind,
                                          TMessageButtons Buttons) {
    if (Kind == TMessageKind::Confirmation) {
        if (Text.startsWith(QLatin1String("Are you sure you want to abort processing?")))
            return TModalResult::Yes;
        if (Answer)
            return Answer(Text, Buttons);
        return (Buttons & mbNo) ? TModalResult::No : TModalResult::Cancel;
    }
    std::fprintf(stderr, "%s\n", qPrintable(Text));
    if (Kind != TMessageKind::Information || IsDataBaseErrorText(Text))
        Refused = true;
    return (Buttons & mbCancel) ? TModalResult::Cancel : TModalResult::OK;
}

void TCliDataBaseHost::ProcessEvents() {
    QCoreApplication::processEvents();
    if (TCliInterrupt::Requested() && !Stopped && Session) {
        Stopped = true;
        Session->ToolButtonStopClick();
    }
}

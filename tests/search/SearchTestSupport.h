#pragma once
// Shared by the search tests: generated pictures and a scripted host that records every text
// and answers the session's questions.

#include "search/SearchHost.h"

#include <QColor>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <utility>
#include <vector>

// A smooth picture of its own kind per Seed: gradients and a few blocks, so resampled copies
// stay close and different seeds differ in most pixels.
QImage PatternPicture(int Seed, int Width = 160, int Height = 120);
// The same picture with every channel moved by Shift (a near copy).
QImage Brightened(const QImage& Image, int Shift);
// Saves Image to Path ("png" or "jpg" by the extension), creating folders; fails the test when
// saving fails.
void SavePicture(const QImage& Image, const QString& Path);

struct TRecordedBox {
    TMessageId Id;
    QString Text;
    TMessageKind Kind;
    TMessageButtons Buttons;
};

class TScriptedHost : public TSearchHost {
public:
    // Answers by the box's identifier; a box without an answer gets No, or Cancel when it has
    // no No button.
    std::map<TMessageId, TModalResult> Answers;
    // The location dialog's answer; false cancels it.
    bool LocationAccepted = true;
    TSearchLocation NextLocation;
    // Called at every ProcessEvents (where user commands run nested).
    std::function<void()> OnProcessEvents;
    // Called after every label change.
    std::function<void(TStatusLabel, const QString&)> OnLabel;

    std::vector<TRecordedBox> Boxes;
    QStringList StatusTexts; // every text of the "Status:" label, in order
    QStringList StatusBarTexts;
    QStringList Results;
    std::vector<int> ProgressPositions;
    int LocationDialogs = 0;
    QMap<TStatusLabel, QString> Labels;

    // Whether a box whose text starts so was shown.
    bool Asked(const QString& Start) const;
    bool Asked(TMessageId Id) const;

    void SetLabel(TStatusLabel Label, const QString& Text) override;
    QString Label(TStatusLabel Label) const override { return Labels.value(Label); }
    void SetStatusBarText(const QString& Text) override { StatusBarTexts.append(Text); }
    void SetProgress(int32_t Position) override { ProgressPositions.push_back(Position); }
    TModalResult MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                            TMessageButtons Buttons) override;
    bool SelectLocation(TSearchLocation& Location) override;
    int32_t ResultCount() const override { return int32_t(Results.size()); }
    bool ResultListed(const QString& FileName) const override { return Results.contains(FileName); }
    void AddResult(const QString& FileName) override { Results.append(FileName); }
    void ClearResults() override { Results.clear(); }
    void ProcessEvents() override;
};

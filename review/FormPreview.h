#pragma once
// The full-screen compare: a borderless black window over the main window's monitor that shows
// one match at a time at full resolution, fitted. The wheel steps through the results list,
// the left button shows the search picture while held, the middle button makes the shown
// picture the search picture and the right button makes it the selected match.

#include "review/ReviewContext.h"

#include <QDialog>
#include <QImage>

#include <cstdint>

class TPictureView;

class TFormPreview : public QDialog {
    Q_OBJECT
public:
    // Wheel angle, in eighths of a degree, that takes one step: four notches of a plain wheel.
    static constexpr int32_t WheelStepAngle = 4 * 120;

    explicit TFormPreview(const TReviewContext& Context);

    // Covers the main window's monitor, finds the shown file in the results list and loads both
    // pictures. The caller has checked that both files exist.
    void Open(const QString& SearchFileName, const QString& CompareFileName);

    QString SearchPictureFileName() const { return FSearch.FileName; }
    QString ComparePictureFileName() const { return FCompare.FileName; }
    // The shown entry's index in the results list; -1 when the shown picture was never an entry,
    // the index of the entry after it when its entry went.
    int32_t ComparePictureIndex() const { return FComparePictureIndex; }
    // Wheel angle gathered towards the next step.
    int32_t WheelCounter() const { return fWheelCounter; }

    TPictureView* ImgView32Preview = nullptr;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void wheelEvent(QWheelEvent* Event) override;

private:
    struct TShownPicture {
        QString FileName;
        QImage Picture; // null when the file could not be decoded
    };

    void FormMouseDown(Qt::MouseButton Button);
    void FormMouseUp(Qt::MouseButton Button);
    void ImgView32PreviewMouseWheel(int AngleDeltaY);
    // One step each; true when ComparePictureFileName now names another entry.
    bool ImgView32PreviewMouseWheelDown();
    bool ImgView32PreviewMouseWheelUp();
    // Follows the shown entry when entries before it came or went and keeps the index within
    // the list; false when the shown picture is not an entry (any more).
    bool SyncComparePictureIndex();
    QString EntryName(int32_t Index) const;

    static void Load(TShownPicture& Shown);
    void Show(const TShownPicture& Shown);

    TReviewContext FContext;
    TShownPicture FSearch;
    TShownPicture FCompare;
    int32_t FComparePictureIndex = -1;
    int32_t fWheelCounter = 0;
};

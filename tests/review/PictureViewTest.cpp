#include "review/PictureView.h"
#include "GuiTestSupport.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

namespace {

QImage Solid(int W, int H, QRgb Color) {
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
}

} // namespace

TEST(PictureView, FitsCentresAndNeverEnlargesByDefault) {
    TPictureView view;
    view.resize(400, 200);
    struct {
        QSize Picture;
        bool Enlarge;
        QRect Expected;
    } const cases[] = {
        {{800, 200}, false, {0, 50, 400, 100}}, // wide: full width, centred vertically
        {{100, 400}, false, {175, 0, 50, 200}}, // tall: full height, centred across
        {{40, 20}, false, {180, 90, 40, 20}},   // small: own size in the middle
        {{40, 20}, true, {0, 0, 400, 200}},     // small, enlarged: fills the box
    };
    for (const auto& c : cases) {
        view.SetEnlargeSmallPictures(c.Enlarge);
        view.SetPicture(Solid(c.Picture.width(), c.Picture.height(), 0xFF336699));
        EXPECT_EQ(view.PictureRect(), c.Expected) << c.Picture.width() << "x" << c.Picture.height();
    }
    view.ClearPicture(QStringLiteral("Cannot display"));
    EXPECT_TRUE(view.PictureRect().isNull());
    EXPECT_EQ(view.Message(), QStringLiteral("Cannot display"));
}

TEST(PictureView, BlendsAlphaOverTheBackgroundAndFillsTheRest) {
    TPictureView view;
    view.resize(100, 100);
    view.SetBackgroundColor(Qt::white);
    // Half-transparent pure red over white gives pink; the margin stays white.
    view.SetPicture(Solid(100, 50, qRgba(255, 0, 0, 128)));
    const QImage shot = view.grab().toImage();
    const QColor middle = shot.pixelColor(50, 50);
    EXPECT_EQ(middle.red(), 255);
    EXPECT_NEAR(middle.green(), 127, 2);
    EXPECT_NEAR(middle.blue(), 127, 2);
    EXPECT_EQ(shot.pixelColor(50, 5), QColor(Qt::white));
}

TEST(PictureView, DownscalesSmoothly) {
    // A one-pixel checkerboard shrunk to a quarter must come out as even grey, not as one of
    // the two colours a nearest-pixel scaling would pick.
    QImage board(400, 400, QImage::Format_RGB32);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 400; ++x)
            board.setPixel(x, y, (x + y) % 2 ? 0xFFFFFFFF : 0xFF000000);
    TPictureView view;
    view.resize(100, 100);
    view.SetPicture(board);
    const QColor c = view.grab().toImage().pixelColor(50, 50);
    EXPECT_NEAR(c.red(), 128, 20);
}

TEST(PictureView, ReportsButtonsDoubleClicksAndWheelTurns) {
    TPictureView view;
    view.resize(100, 100);
    QSignalSpy pressed(&view, &TPictureView::MousePressed);
    QSignalSpy doubled(&view, &TPictureView::DoubleClicked);
    QSignalSpy wheel(&view, &TPictureView::WheelTurned);
    QTest::mousePress(&view, Qt::RightButton, Qt::NoModifier, QPoint(10, 10));
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    SendWheel(&view, QPoint(10, 10), -120);
    ASSERT_GE(pressed.count(), 1);
    EXPECT_EQ(pressed.first().at(0).value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(doubled.count(), 1);
    ASSERT_EQ(wheel.count(), 1);
    EXPECT_EQ(wheel.first().at(0).toPoint(), QPoint(0, -120));
}

/*
 * Generates reproducible test pictures, saves them to disk, and implements a search host that
 * records every label, message box, progress value and result instead of showing them. Message
 * boxes and the location dialog are answered from fields the test sets beforehand, and two
 * optional callbacks let a test act on each label change or event pump. A global gtest environment
 * loads the picture library before the first test.
 */
#include "SearchTestSupport.h"

#include "picture/FreeImageLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <gtest/gtest.h>

#include <random>

QImage PatternPicture(int Seed, int Width, int Height) {
    // Everything drawn afterwards comes from this one generator: both colours, the gradient
    // direction and the block positions. So the same Seed always yields the same pixels.
    std::mt19937 rng(static_cast<uint32_t>(Seed) * 7919u + 17u);
    std::uniform_int_distribution<int> c(0, 255);
    QImage image(Width, Height, QImage::Format_RGB32);
    const QColor a(c(rng), c(rng), c(rng)), b(c(rng), c(rng), c(rng));
    const bool vertical = rng() & 1;
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            // t goes from 0 toward 1 but never reaches it; with Width 160, x 80 gives t 0.5,
            // halfway between a and b.
            const double t = vertical ? double(y) / Height : double(x) / Width;
            image.setPixel(x, y,
                           qRgb(int(a.red() * (1 - t) + b.red() * t),
                                int(a.green() * (1 - t) + b.green() * t),
                                int(a.blue() * (1 - t) + b.blue() * t)));
        }
    QPainter p(&image);
    for (int i = 0; i < 4; ++i) {
        // Origins stay within three quarters of each side, so a quarter-size block ends inside the
        // picture.
        std::uniform_int_distribution<int> px(0, Width * 3 / 4), py(0, Height * 3 / 4);
        p.fillRect(px(rng), py(rng), Width / 4, Height / 4, QColor(c(rng), c(rng), c(rng)));
    }
    return image;
}

QImage Brightened(const QImage& Image, int Shift) {
    QImage out = Image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb v = out.pixel(x, y);
            out.setPixel(x, y,
                         qRgb(qBound(0, qRed(v) + Shift, 255), qBound(0, qGreen(v) + Shift, 255),
                              qBound(0, qBlue(v) + Shift, 255)));
        }
    return out;
}

void SavePicture(const QImage& Image, const QString& Path) {
    QDir().mkpath(QFileInfo(Path).absolutePath());
    const bool jpeg = Path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
                      Path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
    // ASSERT_TRUE in a void helper returns only from here, so the calling test continues after a
    // failed save.
    ASSERT_TRUE(Image.save(Path, jpeg ? "JPG" : "PNG", jpeg ? 92 : -1)) << qPrintable(Path);
}

bool TScriptedHost::Asked(const QString& Start) const {
    for (const TRecordedBox& b : Boxes)
        if (b.Text.startsWith(Start))
            return true;
    return false;
}

bool TScriptedHost::Asked(TMessageId Id) const {
    for (const TRecordedBox& b : Boxes)
        if (b.Id == Id)
            return true;
    return false;
}

void TScriptedHost::SetLabel(TStatusLabel Label, const QString& Text) {
    Labels[Label] = Text;
    // Labels keeps only the latest text per label, so the current-file texts are also logged here
    // in order.
    if (Label == TStatusLabel::CurrentFileName)
        StatusTexts.append(Text);
    if (OnLabel)
        OnLabel(Label, Text);
}

TModalResult TScriptedHost::MessageBox(TMessageId Id, const QString& Text, TMessageKind Kind,
                                       TMessageButtons Buttons) {
    // Each box is recorded before it is answered, so Asked finds it even when its answer is
    // scripted.
    Boxes.push_back({Id, Text, Kind, Buttons});
    const auto answer = Answers.find(Id);
    if (answer != Answers.end())
        return answer->second;
    return (Buttons & mbNo) ? TModalResult::No : TModalResult::Cancel;
}

bool TScriptedHost::SelectLocation(TSearchLocation& Location) {
    ++LocationDialogs;
    if (LocationAccepted)
        Location = NextLocation;
    return LocationAccepted;
}

void TScriptedHost::ProcessEvents() {
    if (OnProcessEvents)
        OnProcessEvents();
}

namespace {
// Every search test decodes through the real picture library.
class TFreeImageEnvironment : public ::testing::Environment {
public:
    void SetUp() override { ASSERT_TRUE(LoadFreeImageLibrary()); }
};
const ::testing::Environment* const FreeImageEnvironment =
    ::testing::AddGlobalTestEnvironment(new TFreeImageEnvironment);
} // namespace

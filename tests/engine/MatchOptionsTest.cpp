#include "engine/MatchOptions.h"
#include "TestSupport.h"
#include "engine/BitmapTransforms.h"
#include "engine/CropSearch.h"
#include "engine/LumoCompare.h"

#include <QImage>
#include <QTransform>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

namespace {

// A smooth picture with detail at several scales, like a photo shrunk to a few hundred pixels.
QImage PhotoLike(int Width, int Height, uint32_t Seed, double Contrast = 20) {
    std::mt19937 rng(Seed);
    std::uniform_real_distribution<double> phase(0, 6.283), freq(0.5, 9.0);
    struct TWave {
        double fx, fy, ph;
    };
    std::vector<TWave> waves[3];
    for (auto& c : waves)
        for (int k = 0; k < 6; ++k)
            c.push_back({freq(rng), freq(rng), phase(rng)});
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) {
            int v[3];
            for (int c = 0; c < 3; ++c) {
                double s = 0;
                for (const TWave& w : waves[c])
                    s += std::sin(w.fx * x / Width * 6.283 + w.fy * y / Height * 6.283 + w.ph);
                v[c] = std::clamp(int(128 + Contrast * s), 0, 255);
            }
            image.setPixel(x, y, qRgb(v[0], v[1], v[2]));
        }
    return image;
}

TBitmap32 Scaled(const QImage& Image, int Width, int Height) {
    const QImage s = Image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_ARGB32);
    TBitmap32 b;
    b.SetSize(s.width(), s.height());
    for (int y = 0; y < s.height(); ++y)
        std::memcpy(b.ScanLine(y), s.constScanLine(y), size_t(s.width()) * 4);
    return b;
}

struct TOwnedObject {
    TLumoObject Obj;
    explicit TOwnedObject(TBitmap32 Bitmap) {
        Obj.ImageObject = std::make_unique<TLumoImageObject>();
        Obj.ImageObject->Bitmap = std::move(Bitmap);
    }
    ~TOwnedObject() { LumoFreeObject(Obj); }
};

TLumoProcessParameters SearchDefaults() {
    TLumoProcessParameters p;
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 35;
    p.DifferenceTolerance = DifferenceToleranceFor(50, 50, 150);
    return p;
}

// The search picture prepared for Options from a full-size picture, as the picture layer does:
// resampled to the turned sides, then turned.
TOptionSearchPicture Prepare(const QImage& Full, const TMatchOptions& Options, int W = 50,
                             int H = 50) {
    TOptionSearchPicture picture;
    picture.Options = Options;
    for (int32_t o : TOptionSearchPicture::Orientations(Options)) {
        const bool swap = OrientationSwapsSides(o);
        const TBitmap32 compare = StoreOriented(Scaled(Full, swap ? H : W, swap ? W : H), o);
        TBitmap32 master;
        if (Options.Crops)
            master = StoreOriented(
                Scaled(Full, (swap ? H : W) * CropMasterScale, (swap ? W : H) * CropMasterScale),
                o);
        picture.AddVariant(o, compare, master);
    }
    return picture;
}

struct TVerdict {
    int32_t Code;
    bool Matched;
    TOptionMatch Match;
};

TVerdict Judge(const TOptionSearchPicture& Search, const TBitmap32& Candidate) {
    TOwnedObject c(Candidate);
    TVerdict v{};
    v.Code = LumoProcessWithOptions(Search, c.Obj, SearchDefaults(), v.Match, v.Matched);
    return v;
}

// A colourful picture whose luma is Pattern's: the colour wanders on its own (a second
// pattern) while the brightness stays, so a grey copy of it is exactly Pattern's luma.
QImage ColourOver(const QImage& Pattern, uint32_t ColourSeed) {
    const QImage hue = PhotoLike(Pattern.width(), Pattern.height(), ColourSeed, 15);
    QImage out(Pattern.size(), QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const double l = Luma(Pattern.pixel(x, y));
            const double cb = qRed(hue.pixel(x, y)) - 128.0, cr = qGreen(hue.pixel(x, y)) - 128.0;
            auto c = [](double v) { return std::clamp(int(std::lround(v)), 0, 255); };
            out.setPixel(
                x, y, qRgb(c(l + 1.402 * cr), c(l - 0.344 * cb - 0.714 * cr), c(l + 1.772 * cb)));
        }
    return out;
}

QImage GreyOf(const QImage& Image) {
    QImage grey(Image.size(), QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int l = Luma(Image.pixel(x, y));
            grey.setPixel(x, y, qRgb(l, l, l));
        }
    return grey;
}

} // namespace

// Each orientation shows as Qt draws the same turn, and undoing it gives the stored pixels back.
TEST(BitmapTransforms, OrientationsTurnAsTheirTagsSay) {
    std::mt19937 rng(3);
    const TBitmap32 stored = RandomBitmap(5, 3, rng);
    QImage image(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            image.setPixel(x, y, stored.Pixel(x, y));
    const QImage mirrored = image.mirrored(true, false);
    const struct {
        int32_t Orientation;
        QImage Shown;
    } cases[] = {
        {orNormal, image},
        {orMirrored, mirrored},
        {orRotated180, image.transformed(QTransform().rotate(180))},
        {orFlipped, image.mirrored(false, true)},
        {orTransposed, mirrored.transformed(QTransform().rotate(270))},
        {orRotated90, image.transformed(QTransform().rotate(90))},
        {orTransversed, mirrored.transformed(QTransform().rotate(90))},
        {orRotated270, image.transformed(QTransform().rotate(270))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Orientation);
        const TBitmap32 shown = ShowOriented(stored, c.Orientation);
        ASSERT_EQ(shown.Width, c.Shown.width());
        ASSERT_EQ(shown.Height, c.Shown.height());
        for (int y = 0; y < shown.Height; ++y)
            for (int x = 0; x < shown.Width; ++x)
                ASSERT_EQ(shown.Pixel(x, y), c.Shown.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(StoreOriented(shown, c.Orientation).Bits, stored.Bits);
    }
    EXPECT_EQ(ShowOriented(stored, 0).Bits, stored.Bits);
    EXPECT_EQ(ShowOriented(stored, 9).Bits, stored.Bits);
}

// Luma keeps alpha, and two pixels within a tolerance on every channel stay within it.
TEST(BitmapTransforms, LumaKeepsAlphaAndNeverWidensADifference) {
    std::mt19937 rng(5);
    const TBitmap32 a = RandomBitmap(64, 64, rng);
    TBitmap32 b = a;
    std::uniform_int_distribution<int> step(-35, 35);
    for (uint32_t& p : b.Bits) {
        uint32_t q = p & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8)
            q |= uint32_t(std::clamp(int((p >> shift) & 0xFF) + step(rng), 0, 255)) << shift;
        p = q;
    }
    TBitmap32 ga, gb;
    LuminanceBitmap(a, ga);
    LuminanceBitmap(b, gb);
    for (size_t i = 0; i < a.Bits.size(); ++i) {
        ASSERT_EQ(AlphaOf(ga.Bits[i]), AlphaOf(a.Bits[i]));
        ASSERT_EQ(RedOf(ga.Bits[i]), BlueOf(ga.Bits[i]));
        ASSERT_EQ(GreenOf(ga.Bits[i]), BlueOf(ga.Bits[i]));
        ASSERT_LE(std::abs(int(BlueOf(ga.Bits[i])) - int(BlueOf(gb.Bits[i]))), 35);
    }
    EXPECT_EQ(Luma(Color32(255, 255, 255, 255)), 255);
    EXPECT_EQ(Luma(Color32(255, 0, 0, 0)), 0);
    EXPECT_EQ(Luma(Color32(255, 255, 0, 0)), 77); // red weighs 0.299
}

// A region of whole pixels at its own size is copied; a shrunk region averages.
TEST(BitmapTransforms, ResampleRegionCopiesAndAverages) {
    std::mt19937 rng(7);
    const TBitmap32 source = RandomBitmap(20, 10, rng);
    TBitmap32 target;
    ResampleRegion(source, 4, 2, 8, 5, 8, 5, target);
    ASSERT_EQ(target.Width, 8);
    ASSERT_EQ(target.Height, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(target.Pixel(x, y), source.Pixel(x + 4, y + 2));

    TBitmap32 halves;
    halves.SetSize(4, 2);
    for (int x = 0; x < 4; ++x) {
        halves.SetPixel(x, 0, x < 2 ? 0xFF000000u : 0xFFC8C8C8u);
        halves.SetPixel(x, 1, x < 2 ? 0xFF000000u : 0xFFC8C8C8u);
    }
    ResampleRegion(halves, 0, 0, 4, 2, 1, 1, target);
    EXPECT_EQ(target.Pixel(0, 0), 0xFF646464u);
}

// The plain orientation compares exactly as the engine does; mirrored and turned copies match
// only with the orientations option, and tell how they are turned.
TEST(MatchOptions, OrientationsFindTurnedCopiesAndTellTheTurn) {
    const QImage photo = PhotoLike(320, 200, 11);
    const TOptionSearchPicture plain = Prepare(photo, {});
    const TOptionSearchPicture turned = Prepare(photo, {true, false, false});
    ASSERT_EQ(turned.Variants.size(), 8u);
    // A copy turned by 90 degrees clockwise is shown upright by turning it anticlockwise.
    const struct {
        QImage Copy;
        int32_t Orientation;
    } copies[] = {
        {photo.mirrored(true, false), orMirrored},
        {photo.mirrored(false, true), orFlipped},
        {photo.transformed(QTransform().rotate(90)), orRotated270},
        {photo.transformed(QTransform().rotate(180)), orRotated180},
        {photo.transformed(QTransform().rotate(270)), orRotated90},
    };
    for (const auto& c : copies) {
        SCOPED_TRACE(c.Orientation);
        const TBitmap32 candidate = Scaled(c.Copy, 50, 50);
        EXPECT_FALSE(Judge(plain, candidate).Matched);
        const TVerdict v = Judge(turned, candidate);
        EXPECT_EQ(v.Code, lrOK);
        ASSERT_TRUE(v.Matched);
        EXPECT_EQ(v.Match.Orientation, c.Orientation);
        EXPECT_FALSE(v.Match.Cropped);
    }

    // The same copy as the engine reports it: difference and percentage of its first match.
    const TBitmap32 copy = Scaled(photo, 50, 50);
    TOwnedObject in(plain.Variants[0].Compare), forObj(copy);
    TLumoResult r;
    ASSERT_EQ(LumoProcessObjects(in.Obj, forObj.Obj, SearchDefaults(), r, nullptr), lrOK);
    ASSERT_TRUE(r.Success);
    const TVerdict v = Judge(turned, copy);
    EXPECT_EQ(v.Match.Orientation, orNormal);
    EXPECT_EQ(v.Match.Difference, r.Matches[0].Difference);
    EXPECT_EQ(v.Match.MatchPercentage, r.Matches[0].MatchPercentage);
    LumoFreeResult(r);
}

// Non-square compare sizes: the turned search picture still has the compare size.
TEST(MatchOptions, TurnedCopiesMatchAtNonSquareSizes) {
    const QImage photo = PhotoLike(300, 200, 13);
    const TOptionSearchPicture turned = Prepare(photo, {true, false, false}, 64, 40);
    for (const TSearchVariant& v : turned.Variants) {
        EXPECT_EQ(v.Compare.Width, 64);
        EXPECT_EQ(v.Compare.Height, 40);
    }
    TOwnedObject candidate(Scaled(photo.transformed(QTransform().rotate(90)), 64, 40));
    TOptionMatch m;
    bool matched = false;
    TLumoProcessParameters p = SearchDefaults();
    p.DifferenceTolerance = DifferenceToleranceFor(64, 40, 150);
    EXPECT_EQ(LumoProcessWithOptions(turned, candidate.Obj, p, m, matched), lrOK);
    EXPECT_TRUE(matched);
    EXPECT_EQ(m.Orientation, orRotated270);
}

// A grey copy of a colourful picture matches only on brightness.
TEST(MatchOptions, BrightnessOnlyFindsGreyCopies) {
    QImage colourful = PhotoLike(200, 200, 17);
    // Strong colour: swap channels around a common brightness.
    for (int y = 0; y < colourful.height(); ++y)
        for (int x = 0; x < colourful.width(); ++x) {
            const QRgb c = colourful.pixel(x, y);
            colourful.setPixel(x, y, qRgb(std::min(255, qRed(c) * 2), qGreen(c) / 2, qBlue(c)));
        }
    QImage grey = colourful.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            const int l = Luma(grey.pixel(x, y));
            grey.setPixel(x, y, qRgb(l, l, l));
        }
    const TBitmap32 candidate = Scaled(grey, 50, 50);
    EXPECT_FALSE(Judge(Prepare(colourful, {}), candidate).Matched);
    EXPECT_TRUE(Judge(Prepare(colourful, {false, true, false}), candidate).Matched);
    // An unrelated picture stays unmatched on brightness too.
    EXPECT_FALSE(
        Judge(Prepare(colourful, {false, true, false}), Scaled(PhotoLike(200, 200, 99, 60), 50, 50))
            .Matched);
}

// Brightness alone passes the tolerance test for unrelated pictures of low contrast and about
// the same brightness: a grey picture matches a colourful one only when its brightness changes
// as the colourful one's does, whatever brightness, contrast or an overlay add.
TEST(MatchOptions, BrightnessOnlyNeedsTheSamePattern) {
    const QImage pattern = PhotoLike(200, 200, 43, 5);
    const QImage colourful = ColourOver(pattern, 47);
    const TOptionSearchPicture search = Prepare(colourful, {false, true, false});
    ASSERT_FALSE(search.SearchGreyOrSepia);
    const TBitmap32 searchLuma = search.Variants.front().GreyCompare;

    QImage brighter = GreyOf(pattern);
    for (int y = 0; y < brighter.height(); ++y)
        for (int x = 0; x < brighter.width(); ++x) {
            const int l = std::min(255, qRed(brighter.pixel(x, y)) * 11 / 10 + 8);
            brighter.setPixel(x, y, qRgb(l, l, l));
        }
    QImage watermarked = GreyOf(pattern);
    for (int y = 160; y < 184; ++y)
        for (int x = 120; x < 190; ++x)
            watermarked.setPixel(x, y, qRgb(250, 250, 250));
    const struct {
        const char* Name;
        QImage Candidate;
        bool Copy;
    } cases[] = {
        {"grey copy", GreyOf(pattern), true},
        {"brighter grey copy", brighter, true},
        {"watermarked grey copy", watermarked, true},
        {"another dim picture", GreyOf(PhotoLike(200, 200, 53, 5)), false},
        {"the same turned", GreyOf(pattern.transformed(QTransform().rotate(90))), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TBitmap32 candidate = Scaled(c.Candidate, 50, 50);
        TBitmap32 candidateLuma;
        LuminanceBitmap(candidate, candidateLuma);
        // Every one of them passes the tolerance test on brightness alone.
        TLumoResult r;
        ASSERT_EQ(LumoProcessBitmaps(searchLuma, candidateLuma, SearchDefaults(), r, 0,
                                     TPoint{0, 0}, 50, nullptr),
                  lrOK);
        ASSERT_TRUE(r.Success);
        LumoFreeResult(r);
        const double agreement = LumaAgreement(searchLuma, candidateLuma, TPoint{0, 0}, 35);
        if (c.Copy)
            EXPECT_GT(agreement, 0.85);
        else
            EXPECT_LT(agreement, 0.35);
        const TVerdict v = Judge(search, candidate);
        EXPECT_EQ(v.Code, lrOK);
        EXPECT_EQ(v.Matched, c.Copy);
        EXPECT_EQ(v.Match.OnBrightness, c.Copy);
    }
    // Flat pictures show no pattern to agree on.
    TBitmap32 flat;
    flat.SetSize(50, 50);
    std::fill(flat.Bits.begin(), flat.Bits.end(), Color32(255, 90, 90, 90));
    EXPECT_EQ(LumaAgreement(flat, flat, TPoint{0, 0}, 35), 0);
    EXPECT_EQ(LumaAgreement(searchLuma, flat, TPoint{0, 0}, 35), 0);
}

// Crops of up to a quarter per side are found, with where they lie; unrelated pictures and
// crops beyond the promise are not.
TEST(MatchOptions, CropsFindPartsOfTheSearchPicture) {
    const QImage photo = PhotoLike(800, 600, 19);
    const TOptionSearchPicture plain = Prepare(photo, {});
    const TOptionSearchPicture crops = Prepare(photo, {false, false, true});
    const struct {
        QRect Part;
    } parts[] = {
        {QRect(80, 60, 640, 480)},   // 10 % off each side
        {QRect(0, 0, 600, 450)},     // a quarter off the right and the bottom
        {QRect(200, 150, 400, 300)}, // a quarter off every side
        {QRect(37, 120, 700, 420)},  // each side its own cut
    };
    for (const auto& c : parts) {
        SCOPED_TRACE(c.Part.x());
        const TBitmap32 candidate = Scaled(photo.copy(c.Part), 50, 50);
        EXPECT_FALSE(Judge(plain, candidate).Matched);
        const TVerdict v = Judge(crops, candidate);
        EXPECT_EQ(v.Code, lrOK);
        ASSERT_TRUE(v.Matched);
        EXPECT_TRUE(v.Match.Cropped);
        EXPECT_NEAR(v.Match.Crop.Left, c.Part.x() / 800.0, 0.03);
        EXPECT_NEAR(v.Match.Crop.Top, c.Part.y() / 600.0, 0.03);
        EXPECT_NEAR(v.Match.Crop.Width, c.Part.width() / 800.0, 0.03);
        EXPECT_NEAR(v.Match.Crop.Height, c.Part.height() / 600.0, 0.03);
    }
    for (uint32_t seed : {23u, 29u, 31u})
        EXPECT_FALSE(Judge(crops, Scaled(PhotoLike(800, 600, seed), 50, 50)).Matched) << seed;
    // A tenth of the picture is no crop of up to a quarter per side.
    EXPECT_FALSE(Judge(crops, Scaled(photo.copy(QRect(300, 200, 250, 190)), 50, 50)).Matched);

    // Turned crops: every orientation's crop search slides the same shrunk candidate.
    const TOptionSearchPicture turnedCrops = Prepare(photo, {true, false, true});
    const struct {
        QImage Copy;
        int32_t Orientation;
    } turned[] = {
        {photo.copy(QRect(0, 0, 600, 450)).mirrored(true, false), orMirrored},
        {photo.copy(QRect(80, 60, 640, 480)).transformed(QTransform().rotate(90)), orRotated270},
    };
    for (const auto& c : turned) {
        SCOPED_TRACE(c.Orientation);
        const TBitmap32 candidate = Scaled(c.Copy, 50, 50);
        EXPECT_FALSE(Judge(crops, candidate).Matched);
        const TVerdict v = Judge(turnedCrops, candidate);
        ASSERT_TRUE(v.Matched);
        EXPECT_TRUE(v.Match.Cropped);
        EXPECT_EQ(v.Match.Orientation, c.Orientation);
    }
}

// A picture database's candidates lie at any byte of the mapped file: every option reads them
// in place, with the verdicts of the same pixels in memory of their own, and leaves no aligned
// copy behind (a copy per candidate would grow a search's memory by the database's size).
TEST(MatchOptions, BorrowedCandidatesAreReadInPlace) {
    const QImage photo = PhotoLike(800, 600, 41);
    const TOptionSearchPicture search = Prepare(photo, {true, true, true});
    const QImage candidates[] = {
        photo.copy(QRect(80, 60, 640, 480)).mirrored(true, false), // a crop, mirrored
        GreyOf(photo),                                             // on brightness
        PhotoLike(800, 600, 43),                                   // unrelated
    };
    for (const QImage& c : candidates) {
        const TBitmap32 owned = Scaled(c, 50, 50);
        auto bytes = std::make_shared<std::vector<uint8_t>>(owned.ByteSize() + 3);
        std::memcpy(bytes->data() + 3, owned.ScanLine(0), owned.ByteSize());
        TOwnedObject borrowed{TBitmap32()};
        borrowed.Obj.ImageObject->Bitmap.Borrow(50, 50, bytes->data() + 3, bytes);
        TOptionMatch m;
        bool matched = false;
        EXPECT_EQ(LumoProcessWithOptions(search, borrowed.Obj, SearchDefaults(), m, matched), lrOK);
        const TVerdict expected = Judge(search, owned);
        EXPECT_EQ(matched, expected.Matched);
        EXPECT_EQ(m.Orientation, expected.Match.Orientation);
        EXPECT_EQ(m.Cropped, expected.Match.Cropped);
        EXPECT_EQ(m.Difference, expected.Match.Difference);
        EXPECT_FALSE(borrowed.Obj.ImageObject->Bitmap.Bits.AlignedCopyMade());
    }
}

// The sum stops once past its limit, and is whole up to it: the crop search drops only fits
// that would have been dropped anyway.
TEST(CropSearch, SumOfDifferencesStopsPastItsLimit) {
    std::mt19937 rng(3);
    const TBitmap32 big = RandomBitmap(30, 20, rng), small = RandomBitmap(12, 9, rng);
    const uint32_t whole = SumOfDifferences(big, 7, 5, small);
    uint32_t expected = 0;
    for (int y = 0; y < small.Height; ++y)
        for (int x = 0; x < small.Width; ++x)
            for (int shift = 0; shift < 32; shift += 8)
                expected += uint32_t(std::abs(int((big.Pixel(x + 7, y + 5) >> shift) & 0xFF) -
                                              int((small.Pixel(x, y) >> shift) & 0xFF)));
    ASSERT_EQ(whole, expected);
    for (uint32_t limit : {whole, whole + 1, UINT32_MAX})
        EXPECT_EQ(SumOfDifferences(big, 7, 5, small, limit), whole) << limit;
    for (uint32_t limit : {0u, whole / 3, whole - 1}) {
        const uint32_t part = SumOfDifferences(big, 7, 5, small, limit);
        EXPECT_GT(part, limit);
        EXPECT_LE(part, whole);
    }
}

// Codes as the engine's: no image object, empty bitmaps, a candidate larger than the search.
TEST(MatchOptions, RefusesWhatTheEngineRefuses) {
    const TOptionSearchPicture crops = Prepare(PhotoLike(100, 100, 37), {true, true, true});
    TLumoObject none;
    TOptionMatch m;
    bool matched = true;
    EXPECT_EQ(LumoProcessWithOptions(crops, none, SearchDefaults(), m, matched), lrNoObject);
    EXPECT_FALSE(matched);
    TOwnedObject empty{TBitmap32()};
    EXPECT_EQ(LumoProcessWithOptions(crops, empty.Obj, SearchDefaults(), m, matched),
              lrBadDimensions);
    std::mt19937 rng(1);
    TOwnedObject larger(RandomBitmap(60, 50, rng));
    EXPECT_EQ(LumoProcessWithOptions(crops, larger.Obj, SearchDefaults(), m, matched),
              lrBadDimensions);
    TOwnedObject smaller(RandomBitmap(40, 40, rng));
    EXPECT_EQ(LumoProcessWithOptions(crops, smaller.Obj, SearchDefaults(), m, matched), lrOK);
    EXPECT_FALSE(matched);
    EXPECT_EQ(
        LumoProcessWithOptions(TOptionSearchPicture(), smaller.Obj, SearchDefaults(), m, matched),
        lrNoObject);
}

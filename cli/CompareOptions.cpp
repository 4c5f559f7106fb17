#include "cli/CompareOptions.h"

#include "picture/PictureLoad.h"

#include <QRegularExpression>

#include <optional>

const char* const CompareOptionsHelp =
    "  --size WxH         compare size, each side 1..10000 (default 50x50)\n"
    "  --difference N     allowed pixel difference in tenths of a percent, 10..900 (default 150)\n"
    "  --tolerance N      tolerance of all four channels, 0..100 (default 35)\n"
    "  --alpha N, --red N, --green N, --blue N   tolerance of one channel, 0..100\n"
    "  --resampler N      0 box, 1 bicubic, 2 bilinear, 3 B-spline, 4 Catmull-Rom, 5 Lanczos3\n"
    "                     (default 2)\n"
    "  --multiple         report every matching placement, not only the first\n"
    "  --fast-jpeg        decode JPEGs at a reduced size before resampling\n";

TCompareOptions DefaultCompareOptions() {
    TCompareOptions o;
    o.LoadParameters.Mode = lmResampled;
    o.LoadParameters.Width = 50;
    o.LoadParameters.Height = 50;
    o.LoadParameters.Resampler = 2;
    TLumoProcessParameters& p = o.ProcessParameters;
    p = TLumoProcessParameters();
    p.CompareType = ctARGBTolerance;
    p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance = 35;
    o.DifferenceSlider = 150;
    p.DifferenceTolerance = DifferenceToleranceFor(50, 50, 150);
    return o;
}

namespace {

std::optional<int32_t> IntegerIn(const QString& Text, int32_t Low, int32_t High) {
    bool ok = false;
    const int v = Text.toInt(&ok);
    if (!ok || v < Low || v > High)
        return std::nullopt;
    return v;
}

} // namespace

bool ParseCompareOptions(QStringList& Arguments, TCompareOptions& Options, QString& Error) {
    TCompareOptions o = Options;
    std::optional<int32_t> all, channel[4]; // alpha, red, green, blue
    QStringList rest;
    static const QRegularExpression sizePattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
    static const char* const channelNames[4] = {"--alpha", "--red", "--green", "--blue"};

    for (qsizetype i = 0; i < Arguments.size(); ++i) {
        const QString& a = Arguments[i];
        auto value = [&](QString& v) {
            if (i + 1 >= Arguments.size()) {
                Error = QStringLiteral("Missing value after %1").arg(a);
                return false;
            }
            v = Arguments[++i];
            return true;
        };
        auto bad = [&](const QString& v, const char* What) {
            Error = QStringLiteral("Bad value for %1: \"%2\" (%3)").arg(a, v, QLatin1String(What));
            return false;
        };
        QString v;
        if (a == QLatin1String("--multiple")) {
            o.ProcessParameters.MultipleMatches = true;
        } else if (a == QLatin1String("--fast-jpeg")) {
            o.LoadParameters.Mode = lmFastResampled;
        } else if (a == QLatin1String("--size")) {
            if (!value(v))
                return false;
            const auto m = sizePattern.match(v);
            const auto w = m.hasMatch() ? IntegerIn(m.captured(1), 1, 10000) : std::nullopt;
            const auto h = m.hasMatch() ? IntegerIn(m.captured(2), 1, 10000) : std::nullopt;
            if (!w || !h)
                return bad(v, "expected WxH, each side 1..10000");
            o.LoadParameters.Width = *w;
            o.LoadParameters.Height = *h;
        } else if (a == QLatin1String("--difference")) {
            if (!value(v))
                return false;
            const auto d = IntegerIn(v, 10, 900);
            if (!d)
                return bad(v, "expected 10..900");
            o.DifferenceSlider = *d;
        } else if (a == QLatin1String("--resampler")) {
            if (!value(v))
                return false;
            const auto r = IntegerIn(v, 0, 5);
            if (!r)
                return bad(v, "expected 0..5");
            o.LoadParameters.Resampler = *r;
        } else if (a == QLatin1String("--tolerance")) {
            if (!value(v))
                return false;
            if (!(all = IntegerIn(v, 0, 100)))
                return bad(v, "expected 0..100");
        } else {
            int c = 0;
            while (c < 4 && a != QLatin1String(channelNames[c]))
                ++c;
            if (c == 4) {
                rest << a;
                continue;
            }
            if (!value(v))
                return false;
            if (!(channel[c] = IntegerIn(v, 0, 100)))
                return bad(v, "expected 0..100");
        }
    }

    // A channel's own option wins over --tolerance, whatever their order.
    TLumoProcessParameters& p = o.ProcessParameters;
    uint8_t* fields[4] = {&p.ARGBATolerance, &p.ARGBRTolerance, &p.ARGBGTolerance,
                          &p.ARGBBTolerance};
    for (int c = 0; c < 4; ++c)
        if (channel[c] || all)
            *fields[c] = uint8_t(channel[c] ? *channel[c] : *all);
    p.DifferenceTolerance =
        DifferenceToleranceFor(o.LoadParameters.Width, o.LoadParameters.Height, o.DifferenceSlider);
    Options = o;
    Arguments = rest;
    return true;
}

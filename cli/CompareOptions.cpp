/*
 * Turns the compare options of the command line into parameters for loading and comparing
 * pictures. Defaults come from settings, and AddCompareOptions declares the options.
 * ReadCompareOptions lays the given values over a copy and writes it back only when every value is
 * valid; ReadFileTypes does the same for the file types checked for one run.
 */
#include "cli/CompareOptions.h"

#include "cli/CliParser.h"
#include "picture/PictureLoad.h"
#include "search/Settings.h"

#include <QRegularExpression>

#include <optional>

TCompareOptions DefaultCompareOptions() {
    // A default-built TSettings gives the defaults without reading the configuration file.
    return CompareOptionsFromSettings(TSettings());
}

TCompareOptions CompareOptionsFromSettings(const TSettings& Settings) {
    TCompareOptions o;
    o.LoadParameters = Settings.LoadParameters();
    o.ProcessParameters = Settings.ProcessParameters();
    o.DifferenceSlider = Settings.PixelDifferenceTolerance;
    o.MatchOptions = Settings.MatchOptions();
    return o;
}

void AddCompareOptions(TCliParser& Parser) {
    // The ranges named in these help texts are the ones ReadCompareOptions enforces.
    Parser.AddOption("size", "Compare size, each side 1..10000 (default 50x50).", "WxH");
    Parser.AddOption("difference",
                     "Allowed pixel difference in tenths of a percent, 10..900 (default 150).",
                     "N");
    Parser.AddOption("tolerance", "Tolerance of all four channels, 0..100 (default 35).", "N");
    Parser.AddOption("alpha", "Tolerance of the alpha channel, 0..100.", "N");
    Parser.AddOption("red", "Tolerance of the red channel, 0..100.", "N");
    Parser.AddOption("green", "Tolerance of the green channel, 0..100.", "N");
    Parser.AddOption("blue", "Tolerance of the blue channel, 0..100.", "N");
    Parser.AddOption("resampler",
                     "0 box, 1 bicubic, 2 bilinear, 3 B-spline, 4 Catmull-Rom, 5 Lanczos3 "
                     "(default 2).",
                     "N");
    // These switches take no value; ReadCompareOptions only checks whether each is set, so each
    // can turn a setting on but never off.
    Parser.AddOption("multiple", "Report every matching placement, not only the first.");
    Parser.AddOption("fast-jpeg", "Decode JPEGs at a reduced size before resampling.");
    Parser.AddOption("orientations", "Also find mirrored and rotated copies.");
    Parser.AddOption("brightness-only",
                     "Compare brightness only where a picture is grey or sepia, so grey and sepia "
                     "copies match their colour originals.");
    Parser.AddOption("crops", "Also find copies with up to a quarter cut off each side (slow "
                              "on picture databases).");
}

namespace {

std::optional<int32_t> IntegerIn(const QString& Text, int32_t Low, int32_t High) {
    bool ok = false;
    // Text that is not a whole number, or lies outside Low..High inclusive, gives nothing: with
    // 0..100, "100" passes while "101" and "5.0" do not.
    const int v = Text.toInt(&ok);
    if (!ok || v < Low || v > High)
        return std::nullopt;
    return v;
}

} // namespace

bool ReadCompareOptions(const TCliParser& Parser, TCompareOptions& Options, QString& Error) {
    // Works on a copy so Options stays unchanged when any value is bad.
    TCompareOptions o = Options;
    // Fills Error with the option's name, the value as given and the expected range, and returns
    // false so callers can return it directly.
    auto bad = [&](const char* Name, const char* What) {
        Error = QStringLiteral("Bad value for --%1: \"%2\" (%3)")
                    .arg(QLatin1String(Name), Parser.Value(Name), QLatin1String(What));
        return false;
    };
    // A value of 0..100 when the option is given; false after a bad one.
    auto tolerance = [&](const char* Name, std::optional<int32_t>& Value) {
        if (!Parser.IsSet(Name))
            return true;
        Value = IntegerIn(Parser.Value(Name), 0, 100);
        return Value ? true : bad(Name, "expected 0..100");
    };

    if (Parser.IsSet("multiple"))
        o.ProcessParameters.MultipleMatches = true;
    if (Parser.IsSet("fast-jpeg"))
        o.LoadParameters.Mode = lmFastResampled;
    if (Parser.IsSet("orientations"))
        o.MatchOptions.Orientations = true;
    if (Parser.IsSet("brightness-only"))
        o.MatchOptions.BrightnessOnly = true;
    if (Parser.IsSet("crops"))
        o.MatchOptions.Crops = true;
    if (Parser.IsSet("size")) {
        // Accepts digits, x or X, digits and nothing else: "64x48" gives 64 by 48, while "64 x 48"
        // and "64x" fail.
        static const QRegularExpression pattern(QStringLiteral("^(\\d+)[xX](\\d+)$"));
        const auto m = pattern.match(Parser.Value("size"));
        const auto w = m.hasMatch() ? IntegerIn(m.captured(1), 1, 10000) : std::nullopt;
        const auto h = m.hasMatch() ? IntegerIn(m.captured(2), 1, 10000) : std::nullopt;
        if (!w || !h)
            return bad("size", "expected WxH, each side 1..10000");
        o.LoadParameters.Width = *w;
        o.LoadParameters.Height = *h;
    }
    if (Parser.IsSet("difference")) {
        const auto d = IntegerIn(Parser.Value("difference"), 10, 900);
        if (!d)
            return bad("difference", "expected 10..900");
        o.DifferenceSlider = *d;
    }
    if (Parser.IsSet("resampler")) {
        const auto r = IntegerIn(Parser.Value("resampler"), 0, 5);
        if (!r)
            return bad("resampler", "expected 0..5");
        o.LoadParameters.Resampler = *r;
    }
    // Index 0..3 is alpha, red, green and blue, in the order of the tolerance fields below.
    std::optional<int32_t> all, channel[4];
    if (!tolerance("tolerance", all) || !tolerance("alpha", channel[0]) ||
        !tolerance("red", channel[1]) || !tolerance("green", channel[2]) ||
        !tolerance("blue", channel[3]))
        return false;

    // A channel's own option wins over --tolerance, whatever their order.
    TLumoProcessParameters& p = o.ProcessParameters;
    uint8_t* fields[4] = {&p.ARGBATolerance, &p.ARGBRTolerance, &p.ARGBGTolerance,
                          &p.ARGBBTolerance};
    // With --tolerance 20 --red 50, red gets 50 and alpha, green and blue get 20; a channel with
    // neither option keeps its settings value.
    for (int c = 0; c < 4; ++c)
        if (channel[c] || all)
            *fields[c] = uint8_t(channel[c] ? *channel[c] : *all);
    // Recomputed after size and slider may both have changed, so a new --size alone also changes
    // the difference tolerance.
    p.DifferenceTolerance =
        DifferenceToleranceFor(o.LoadParameters.Width, o.LoadParameters.Height, o.DifferenceSlider);
    Options = o;
    return true;
}

void AddFileTypesOption(TCliParser& Parser) {
    Parser.AddOption("types",
                     "File types to search for this run, as extensions separated by commas "
                     "(jpg,png,tif); by default the checked rows of the settings.",
                     "LIST");
}

// Without --types the rows stay as the settings checked them; otherwise only the listed types end
// up checked.
bool ReadFileTypes(const TCliParser& Parser, TFileTypeRows& Rows, QString& Error) {
    if (!Parser.IsSet("types"))
        return true;
    TFileTypeRows rows = Rows;
    for (TFileTypeRow& row : rows)
        row.Checked = false;
    const QStringList wanted = Parser.Value("types").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (QString type : wanted) {
        // Each entry becomes upper case with one leading dot: "jpg", ".jpg" and "*.jpg" all give
        // ".JPG", compared with a row's pattern without its first character.
        type = type.trimmed().toUpper();
        if (type.startsWith(QLatin1String("*.")))
            type.remove(0, 1);
        else if (!type.startsWith(QLatin1Char('.')))
            type.prepend(QLatin1Char('.'));
        bool known = false;
        for (TFileTypeRow& row : rows)
            if (row.Pattern.mid(1) == type)
                row.Checked = known = true;
        // An unknown type fails the whole option, and the error lists every row's type in lower
        // case without its dot.
        if (!known) {
            QStringList all;
            for (const TFileTypeRow& row : rows)
                all << row.Pattern.mid(2).toLower();
            Error = QStringLiteral("Unknown file type: %1 (known types: %2)")
                        .arg(type.mid(1).toLower(), all.join(QLatin1Char(',')));
            return false;
        }
    }
    // A value of only commas, such as ",", leaves no entries and is refused.
    if (wanted.isEmpty()) {
        Error = QStringLiteral("--types needs at least one file type");
        return false;
    }
    // Rows change only after every entry was found.
    Rows = rows;
    return true;
}

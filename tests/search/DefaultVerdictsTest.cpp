/*
 * Builds a folder of fixture photos and edited copies of each, runs folder searches through
 * TSearchSession against a scripted host, and checks the figures the host receives against direct
 * LumoProcessObjects calls on the same loaded picture objects. TFiguresHost captures every
 * reported match by file name. WriteCopies must run for every fixture before the first search, and
 * the same session is reused for each original at each of two tolerance settings. The test also
 * counts matches, misses and inexact matches to prove the fixtures exercise both verdicts.
 */
#include "SearchTestSupport.h"

#include "engine/LumoCompare.h"
#include "search/SearchSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTemporaryDir>
#include <QTransform>
#include <gtest/gtest.h>

#include <map>

namespace {

// Records every match with its figures.
class TFiguresHost : public TScriptedHost {
public:
    // Keyed by file name, so a second report for the same file replaces the first.
    std::map<QString, TMatchFigures> Matches;
    // Forwarding to AddResult keeps the base host's own result list in step with the figures kept
    // here.
    void AddMatch(const QString& FileName, const TMatchFigures& Figures) override {
        Matches[FileName] = Figures;
        AddResult(FileName);
    }
    // Both the figures and the base list are emptied together, so after a clear neither holds
    // matches from an earlier search.
    void ClearResults() override {
        Matches.clear();
        TScriptedHost::ClearResults();
    }
};

// The edited copies people keep of a photo, some of which the plain comparison finds and some
// of which (turned, grey, cut) it does not.
void WriteCopies(const QString& Original, const QString& Folder) {
    // An ASSERT here only returns from this function, which is why the caller checks HasFailure
    // after each call.
    const QImage photo(Original);
    ASSERT_FALSE(photo.isNull()) << qPrintable(Original);
    const QString name = QFileInfo(Original).completeBaseName();
    const int w = photo.width(), h = photo.height();
    // Each kind becomes a subfolder holding a copy named after the fixture, e.g. fixture "x.jpg"
    // gives "Folder/half/x.jpg"; the test later reads the kind back from the folder name.
    auto path = [&](const char* Kind, const char* Extension) {
        return QStringLiteral("%1/%2/%3.%4").arg(Folder, Kind, name, Extension);
    };
    SavePicture(photo, path("same", "png"));
    SavePicture(Brightened(photo, 12), path("brighter", "jpg"));
    SavePicture(photo.scaled(w / 2, h / 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation),
                path("half", "jpg"));
    SavePicture(photo.mirrored(true, false), path("mirrored", "jpg"));
    SavePicture(photo.transformed(QTransform().rotate(90)), path("turned", "jpg"));
    SavePicture(photo.convertToFormat(QImage::Format_Grayscale8), path("grey", "jpg"));
    // Keeps the central 80%, dropping a tenth from every side: a 1000x800 photo gives copy(100,
    // 80, 800, 640).
    SavePicture(photo.copy(w / 10, h / 10, w * 8 / 10, h * 8 / 10), path("cut10", "jpg"));
    // Keeps only the top-left three quarters in each direction, so a quarter is cut from the right
    // and the bottom.
    SavePicture(photo.copy(0, 0, w * 3 / 4, h * 3 / 4), path("cut25", "jpg"));
    // Converted to RGB32 first so QPainter has a format it can draw on.
    QImage marked = photo.convertToFormat(QImage::Format_RGB32);
    // A semi-transparent white bar (alpha 160) in the lower right: for 1000x800 it starts at (600,
    // 640) and is 350x100.
    QPainter(&marked).fillRect(w * 6 / 10, h * 8 / 10, w * 35 / 100, h / 8,
                               QColor(255, 255, 255, 160));
    SavePicture(marked, path("watermark", "jpg"));
    // This copy is saved with QImage::save at JPEG quality 15 rather than through SavePicture, so
    // its folder is created here first.
    const QString rough = path("rough", "jpg");
    QDir().mkpath(QFileInfo(rough).absolutePath());
    ASSERT_TRUE(photo.save(rough, "JPG", 15));
}

} // namespace

// With the compare options off, a folder search of real photos gives every picture the
// verdict, difference and match percentage that comparing its loaded picture object with the
// search picture's gives, at the default and at a stricter setting.
TEST(DefaultVerdicts, FolderSearchOfPhotosComparesAsThePlainComparison) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Settings are pointed into the temporary folder so the session reads and writes none of the
    // user's; the TUnset destructor removes the variable on every exit, including an early return
    // from a failed ASSERT.
    qputenv("LOOKWISE_CONFIG_DIR", QFile::encodeName(dir.path() + "/config"));
    const struct TUnset {
        ~TUnset() { qunsetenv("LOOKWISE_CONFIG_DIR"); }
    } unset;
    const QString root = dir.path() + "/photos";
    // At least two fixtures are needed so each search picture has another original to be compared
    // with.
    const QFileInfoList fixtures = QDir(QStringLiteral(LOOKWISE_FIXTURES_DIR "/photos"))
                                       .entryInfoList({"*.jpg"}, QDir::Files, QDir::Name);
    ASSERT_GE(fixtures.size(), 2);
    QStringList originals;
    for (const QFileInfo& f : fixtures) {
        // The originals are copied into the searched tree too, so they are compared against each
        // other as well as against the edited copies.
        const QString copy = root + "/originals/" + f.fileName();
        QDir().mkpath(root + "/originals");
        ASSERT_TRUE(QFile::copy(f.filePath(), copy));
        originals << copy;
        WriteCopies(f.filePath(), root);
        // Catches a failed ASSERT inside WriteCopies, which could not stop this test by itself.
        ASSERT_FALSE(HasFailure());
    }

    TFiguresHost host;
    host.NextLocation.Kind = TSearchLocationKind::Folder;
    host.NextLocation.Folder = root;
    // The pictures are loaded once; the later searches compare the held ones.
    host.Answers[TMessageId::UseLoadedPictures] = TModalResult::Yes;
    TSearchSession session(host);
    // Only JPG and PNG are enabled, which covers every copy WriteCopies saves.
    session.FileTypes = {{"*.JPG", true}, {"*.PNG", true}};
    // The test's premise: with no match options on, the session must behave like the plain
    // comparison.
    ASSERT_FALSE(session.MatchOptions.Any());

    const struct {
        int32_t Tolerance;
        int32_t Difference;
    } settings[] = {{35, 150}, {20, 60}};
    int matches = 0, misses = 0, inexact = 0, optionsOnly = 0;
    for (const auto& s : settings)
        for (const QString& searchPicture : originals) {
            SCOPED_TRACE(qPrintable(QStringLiteral("%1 at %2/%3")
                                        .arg(QFileInfo(searchPicture).fileName())
                                        .arg(s.Tolerance)
                                        .arg(s.Difference)));
            session.EditPictureFileName = searchPicture;
            // All four channel tolerances take the same value, mirrored below in the ARGB
            // tolerances of the expected comparison.
            session.TrackBar1 = session.TrackBar2 = session.TrackBar3 = session.TrackBar4 =
                s.Tolerance;
            session.TrackBarDefference = s.Difference;
            session.ToolButtonFindClick();
            // Picture objects and file names are parallel lists, so index i pairs an object with
            // its file only if their sizes agree.
            ASSERT_TRUE(session.PicturesLoaded());
            ASSERT_EQ(session.SessionPictureObjects().size(),
                      size_t(session.SessionFileNames().size()));

            TLumoProcessParameters p;
            p.CompareType = ctARGBTolerance;
            p.ARGBATolerance = p.ARGBRTolerance = p.ARGBGTolerance = p.ARGBBTolerance =
                uint8_t(s.Tolerance);
            p.DifferenceTolerance = DifferenceToleranceFor(50, 50, s.Difference);
            std::map<QString, TMatchFigures> expected;
            for (size_t i = 0; i < session.SessionPictureObjects().size(); ++i) {
                const QString& file = session.SessionFileNames()[qsizetype(i)];
                // The search picture is not compared with itself; the exact size check on the
                // host's matches further down means the session must not report it either.
                if (file == searchPicture)
                    continue;
                TLumoResult r;
                const int32_t code =
                    LumoProcessObjects(session.SearchPictureObject(),
                                       session.SessionPictureObjects()[i], p, r, nullptr);
                ASSERT_EQ(code, lrOK) << qPrintable(file);
                if (!r.Success) {
                    ++misses;
                    const QString kind = QFileInfo(file).dir().dirName();
                    // Counts misses that are copies of the current search picture in one of the
                    // kinds the options are meant to find; a copy's name is the search picture's
                    // base name with ".jpg".
                    optionsOnly +=
                        QFileInfo(file).fileName() ==
                            QFileInfo(searchPicture).completeBaseName() + ".jpg" &&
                        QStringList{"mirrored", "turned", "grey", "cut25"}.contains(kind);
                    continue;
                }
                ++matches;
                // One comparison of two whole pictures is expected to yield exactly one match
                // record.
                ASSERT_EQ(r.MatchCount, 1);
                expected[file] = {r.Matches[0].Difference, r.Matches[0].MatchPercentage};
                inexact += r.Matches[0].Difference != 0;
                // Released after its figures have been copied into the expected map.
                LumoFreeResult(r);
            }

            // The host must report exactly the files the direct comparison matched, no more and no
            // fewer.
            ASSERT_EQ(host.Matches.size(), expected.size());
            for (const auto& [file, figures] : expected) {
                SCOPED_TRACE(qPrintable(file));
                const auto found = host.Matches.find(file);
                ASSERT_NE(found, host.Matches.end());
                EXPECT_EQ(found->second.Difference, figures.Difference);
                EXPECT_EQ(found->second.MatchPercentage, figures.MatchPercentage);
                // With the options off no match may be reported as reoriented or cropped.
                EXPECT_EQ(found->second.Orientation, 1);
                EXPECT_FALSE(found->second.Cropped);
            }
        }
    // The photos give both verdicts, figures other than a perfect match, and copies of the
    // search picture that the plain comparison misses and the options are made to find.
    EXPECT_GT(matches, 0);
    EXPECT_GT(misses, 0);
    EXPECT_GT(inexact, 0);
    EXPECT_GT(optionsOnly, 0);
}

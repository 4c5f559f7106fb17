// lookwise-cli database: picture database files and the database list of the configuration
// folder, through the main window's database commands.

#include "cli/CliCommand.h"
#include "cli/CliDataBaseHost.h"
#include "cli/CliOutput.h"
#include "cli/CompareOptions.h"
#include "database/DataBaseCommands.h"

#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

// Exit codes: refusals and failures 1, usage errors 2, Ctrl+C 130.
constexpr int ExitRefused = 1;
constexpr int ExitUsage = 2;
constexpr int ExitStopped = 130;

int Usage(const QString& Error) {
    std::fprintf(stderr, "%s\n", qPrintable(Error));
    return ExitUsage;
}

int Refuse(const QString& Error) {
    std::fprintf(stderr, "%s\n", qPrintable(Error));
    return ExitRefused;
}

// Takes "--flag" out of Args; true when it was there.
bool TakeFlag(QStringList& Args, const char* Flag) {
    return Args.removeAll(QLatin1String(Flag)) > 0;
}

// Takes "--option VALUE" out of Args; false with Error when the value is missing.
bool TakeOption(QStringList& Args, const char* Option, QString& Value, QString& Error) {
    const qsizetype i = Args.indexOf(QLatin1String(Option));
    if (i < 0)
        return true;
    if (i + 1 >= Args.size()) {
        Error = QStringLiteral("Missing value for %1").arg(QLatin1String(Option));
        return false;
    }
    Value = Args[i + 1];
    Args.remove(i, 2);
    return true;
}

// The one positional argument left after the options; false with Error otherwise.
bool TakeOnlyArgument(QStringList& Args, const char* What, QString& Value, QString& Error) {
    for (const QString& a : Args)
        if (a.startsWith(QLatin1Char('-')) && a.size() > 1) {
            Error = QStringLiteral("Unknown option: %1").arg(a);
            return false;
        }
    if (Args.size() != 1) {
        Error = Args.isEmpty() ? QStringLiteral("Missing %1").arg(QLatin1String(What))
                               : QStringLiteral("Unexpected argument: %1").arg(Args[1]);
        return false;
    }
    Value = Args.first();
    return true;
}

bool NoArgumentsLeft(const QStringList& Args, QString& Error) {
    if (Args.isEmpty())
        return true;
    Error = Args.first().startsWith(QLatin1Char('-'))
                ? QStringLiteral("Unknown option: %1").arg(Args.first())
                : QStringLiteral("Unexpected argument: %1").arg(Args.first());
    return false;
}

// A session, the terminal as its window and the database commands over them, for one run.
struct TCliDataBaseRun {
    explicit TCliDataBaseRun(bool Quiet)
        : Host(Quiet), Session(Host), Commands(Session, Host, Dialogs) {
        Host.Session = &Session;
        Session.DatabaseList = &Commands;
    }
    TCliDataBaseHost Host;
    TCliDataBaseDialogs Dialogs;
    TSearchSession Session;
    TDataBaseCommands Commands;
    TCliInterrupt Interrupt;
};

// ---- create ---------------------------------------------------------------------------------

int RunCreate(QStringList Args) {
    QString folder, output, name, error;
    TCompareOptions compare = DefaultCompareOptions();
    const bool quiet = TakeFlag(Args, "--quiet");
    if (!TakeOption(Args, "--folder", folder, error) ||
        !TakeOption(Args, "--output", output, error) || !TakeOption(Args, "--name", name, error) ||
        !ParseCompareOptions(Args, compare, error) || !NoArgumentsLeft(Args, error))
        return Usage(error);
    if (folder.isEmpty() || output.isEmpty())
        return Usage(QStringLiteral("database create needs --folder DIR and --output FILE"));
    if (!QFileInfo(folder).isDir())
        return Refuse(QStringLiteral("Folder not found: ") + folder);
    WarnWithoutFreeImage();

    TCliDataBaseRun run(quiet);
    TSearchSession& session = run.Session;
    session.SpinEditResampleX = compare.LoadParameters.Width;
    session.SpinEditResampleY = compare.LoadParameters.Height;
    session.Resampler = compare.LoadParameters.Resampler;
    session.LoadMode = compare.LoadParameters.Mode;
    session.LoadLocationPictures(QFileInfo(folder).absoluteFilePath());
    if (session.AbortProcessing || run.Host.Stopped)
        return ExitStopped;
    // A folder without pictures still makes a database; a refresh fills it later.
    run.Commands.SaveDataBaseFile(QFileInfo(output).absoluteFilePath(),
                                  name.isEmpty() ? QStringLiteral("New picture database") : name);
    if (run.Host.Refused)
        return ExitRefused;
    int64_t failed = 0;
    for (const TLumoObject& o : session.SessionPictureObjects)
        if (!o.ImageObject || o.ImageObject->Bitmap.Empty())
            ++failed;
    std::printf("%s\n", qPrintable(run.Host.Label(TStatusLabel::CurrentFileName)));
    std::printf("%lld pictures at %d x %d, %lld could not be loaded.\n",
                static_cast<long long>(session.SessionPictureObjects.size()),
                session.ProcessingDimensions.Width, session.ProcessingDimensions.Height,
                static_cast<long long>(failed));
    return 0;
}

// ---- info -----------------------------------------------------------------------------------

int RunInfo(QStringList Args) {
    TOutputFormat format = ofText;
    QString file, error;
    const bool entries = TakeFlag(Args, "--entries");
    if (!TakeOutputFormat(Args, format, error) || !TakeOnlyArgument(Args, "FILE", file, error))
        return Usage(error);

    QString name, root;
    TFileNames names;
    TPictureObjects objects;
    int32_t width = 0, height = 0;
    try {
        ReadPictureDataBase(file, name, names, objects, 0, 0, root, width, height, nullptr);
    } catch (const EPictureDataBaseError& e) {
        FreePictureObjectArray(objects);
        return Refuse(QStringLiteral("Error while loading picture database: ") + e.Message());
    } catch (const std::exception& e) {
        FreePictureObjectArray(objects);
        return Refuse(QStringLiteral("Error while loading picture database: ") +
                      QString::fromLocal8Bit(e.what()));
    }
    const qsizetype count = std::min<qsizetype>(names.size(), qsizetype(objects.size()));
    if (format == ofJson) {
        QString json = QStringLiteral("{\"name\": %1, \"rootFolder\": %2, \"width\": %3, "
                                      "\"height\": %4, \"count\": %5, \"entries\": [")
                           .arg(JsonString(name), JsonString(root))
                           .arg(width)
                           .arg(height)
                           .arg(count);
        std::fputs(json.toUtf8().constData(), stdout);
        for (qsizetype i = 0; i < count; ++i) {
            const TLumoObject& o = objects[size_t(i)];
            const QString entry =
                QStringLiteral("%1{\"file\": %2, \"originalWidth\": %3, \"originalHeight\": %4, "
                               "\"processedWidth\": %5, \"processedHeight\": %6, "
                               "\"lastModified\": %7}")
                    .arg(i ? QStringLiteral(", ") : QString(), JsonString(names.at(i)))
                    .arg(o.OriginalDimensions.Width)
                    .arg(o.OriginalDimensions.Height)
                    .arg(o.ProcessedDimensions.Width)
                    .arg(o.ProcessedDimensions.Height)
                    .arg(o.FileLastModifiedTFileTime);
            std::fputs(entry.toUtf8().constData(), stdout);
        }
        std::fputs("]}\n", stdout);
    } else {
        std::printf("Name: %s\nRoot folder: %s\nDimensions: %d x %d\nPictures: %lld\n",
                    qPrintable(name), qPrintable(root), width, height,
                    static_cast<long long>(count));
        if (entries)
            for (qsizetype i = 0; i < count; ++i) {
                const TLumoObject& o = objects[size_t(i)];
                std::printf("%s\t%d x %d\t%d x %d\t%llu\n", qPrintable(names.at(i)),
                            o.OriginalDimensions.Width, o.OriginalDimensions.Height,
                            o.ProcessedDimensions.Width, o.ProcessedDimensions.Height,
                            static_cast<unsigned long long>(o.FileLastModifiedTFileTime));
            }
    }
    FreePictureObjectArray(objects);
    return 0;
}

// ---- refresh --------------------------------------------------------------------------------

int RunRefresh(QStringList Args) {
    QString file, error, resampler;
    const bool quiet = TakeFlag(Args, "--quiet");
    if (!TakeOption(Args, "--resampler", resampler, error) ||
        !TakeOnlyArgument(Args, "FILE", file, error))
        return Usage(error);
    bool ok = true;
    const int resamplerIndex = resampler.isEmpty() ? 2 : resampler.toInt(&ok);
    if (!ok || resamplerIndex < 0 || resamplerIndex > 5)
        return Usage(
            QStringLiteral("Bad value for --resampler: \"%1\" (expected 0..5)").arg(resampler));
    if (!QFileInfo(file).isFile())
        return Refuse(QStringLiteral("File not found: ") + file);
    WarnWithoutFreeImage();

    TCliDataBaseRun run(quiet);
    run.Session.Resampler = resamplerIndex;
    if (!run.Commands.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), false))
        return ExitRefused;
    run.Commands.SelectedRow = 0;
    run.Commands.RescanDatabasesFolder1Click();
    if (run.Host.Stopped || run.Session.AbortProcessing)
        return ExitStopped;
    if (run.Host.Refused)
        return ExitRefused;
    std::printf("%s\n", qPrintable(run.Host.Label(TStatusLabel::CurrentFileName)));
    return 0;
}

// ---- the list -------------------------------------------------------------------------------

// Loads the list file of the configuration folder into Run's rows; false when there is none.
bool LoadList(TCliDataBaseRun& Run) {
    if (Run.Commands.ListFileName.isEmpty()) {
        std::fprintf(stderr, "The configuration folder cannot be found.\n");
        return false;
    }
    Run.Commands.LoadDataBaseList();
    // A database that could not be read is reported and left out, as at start-up.
    Run.Host.Refused = false;
    return true;
}

int RunList(QStringList Args) {
    TOutputFormat format = ofText;
    QString error;
    const bool quiet = TakeFlag(Args, "--quiet");
    if (!TakeOutputFormat(Args, format, error) || !NoArgumentsLeft(Args, error))
        return Usage(error);
    TCliDataBaseRun run(quiet);
    if (!LoadList(run))
        return ExitRefused;
    const auto& rows = run.Commands.Rows;
    if (format == ofJson) {
        QString json = QStringLiteral("[");
        for (size_t i = 0; i < rows.size(); ++i) {
            const TDataBaseListEntry& r = *rows[i];
            json += QStringLiteral("%1{\"index\": %2, \"checked\": %3, \"name\": %4, "
                                   "\"pictures\": %5, \"width\": %6, \"height\": %7, "
                                   "\"rootFolder\": %8, \"file\": %9}")
                        .arg(i ? QStringLiteral(", ") : QString())
                        .arg(i)
                        .arg(r.Checked ? "true" : "false")
                        .arg(JsonString(r.Caption()))
                        .arg(r.PicturesText())
                        .arg(r.DataBase->Dimensions.Width)
                        .arg(r.DataBase->Dimensions.Height)
                        .arg(JsonString(r.FolderText()), JsonString(r.DataBase->FileName));
        }
        std::printf("%s]\n", qPrintable(json));
        return 0;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TDataBaseListEntry& r = *rows[i];
        std::printf("%zu\t[%c]\t%s\t%s pictures\t%s\t%s\t%s\n", i, r.Checked ? 'x' : ' ',
                    qPrintable(r.Caption()), qPrintable(r.PicturesText()),
                    qPrintable(r.DimensionsText()), qPrintable(r.FolderText()),
                    qPrintable(r.DataBase->FileName));
    }
    return 0;
}

int RunAdd(QStringList Args) {
    QString file, error;
    const bool quiet = TakeFlag(Args, "--quiet");
    const bool checked = TakeFlag(Args, "--checked");
    if (!TakeOnlyArgument(Args, "FILE", file, error))
        return Usage(error);
    if (!QFileInfo(file).isFile())
        return Refuse(QStringLiteral("File not found: ") + file);
    TCliDataBaseRun run(quiet);
    if (!LoadList(run))
        return ExitRefused;
    if (!run.Commands.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), checked))
        return ExitRefused;
    run.Commands.SaveDataBaseList();
    const TDataBaseListEntry& row = *run.Commands.Rows.back();
    std::printf("%zu\t%s\t%s pictures\t%s\n", run.Commands.Rows.size() - 1,
                qPrintable(row.Caption()), qPrintable(row.PicturesText()),
                qPrintable(row.DimensionsText()));
    return 0;
}

int RunRemove(QStringList Args) {
    QString index, error;
    const bool quiet = TakeFlag(Args, "--quiet");
    const bool deleteFile = TakeFlag(Args, "--delete-file");
    if (!TakeOnlyArgument(Args, "N", index, error))
        return Usage(error);
    bool ok = false;
    const int n = index.toInt(&ok);
    if (!ok || n < 0)
        return Usage(QStringLiteral("Bad row number: \"%1\"").arg(index));
    TCliDataBaseRun run(quiet);
    if (!LoadList(run))
        return ExitRefused;
    if (size_t(n) >= run.Commands.Rows.size())
        return Refuse(QStringLiteral("No picture database in row %1; the list has %2.")
                          .arg(n)
                          .arg(run.Commands.Rows.size()));
    const QString fileName = run.Commands.Rows[size_t(n)]->DataBase->FileName;
    run.Host.Answer = [deleteFile](TMessageId Id, TMessageButtons) {
        if (Id == TMessageId::DeleteDataBaseFile)
            return deleteFile ? TModalResult::Yes : TModalResult::No;
        return TModalResult::Yes; // the first question is the command itself
    };
    run.Commands.SelectedRow = n;
    const size_t before = run.Commands.Rows.size();
    run.Commands.DeleteDatabase1Click();
    if (run.Commands.Rows.size() == before)
        return Refuse(QStringLiteral("The picture database was not removed."));
    run.Commands.SaveDataBaseList();
    if (deleteFile && QFileInfo::exists(fileName))
        return Refuse(QStringLiteral("Removed from the list, but the file could not be "
                                     "deleted: ") +
                      fileName);
    std::printf("Removed %s%s\n", qPrintable(fileName), deleteFile ? " and deleted the file" : "");
    return 0;
}

int RunDataBase(const QStringList& Arguments) {
    QStringList args = Arguments;
    if (args.isEmpty())
        return Usage(QStringLiteral("database needs a subcommand: create, info, refresh, list, "
                                    "add or remove"));
    const QString sub = args.takeFirst();
    if (sub == QLatin1String("create"))
        return RunCreate(args);
    if (sub == QLatin1String("info"))
        return RunInfo(args);
    if (sub == QLatin1String("refresh"))
        return RunRefresh(args);
    if (sub == QLatin1String("list"))
        return RunList(args);
    if (sub == QLatin1String("add"))
        return RunAdd(args);
    if (sub == QLatin1String("remove"))
        return RunRemove(args);
    return Usage(QStringLiteral("Unknown database subcommand: %1").arg(sub));
}

const TCliCommandRegistration Registration(
    "database",
    "database create --folder DIR --output FILE.lkwdb [--name NAME] [compare options] "
    "[--quiet]\n"
    "      load the pictures of a folder and save them as a picture database\n"
    "  database info FILE.lkwdb [--entries] [--format text|json]\n"
    "      name, root folder, dimensions and pictures of a picture database\n"
    "  database refresh FILE.lkwdb [--resampler N] [--quiet]\n"
    "      drop vanished pictures, add new ones and reload changed ones from its folder\n"
    "  database list [--format text|json]\n"
    "      the picture database list of the configuration folder\n"
    "  database add FILE.lkwdb [--checked]    add a picture database to the list\n"
    "  database remove N [--delete-file]      remove row N from the list (and delete its file)",
    RunDataBase);

} // namespace

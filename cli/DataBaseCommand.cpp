// lookwise-cli database: picture database files and the database list of the configuration
// folder, through the main window's database commands.

#include "cli/CliCommand.h"
#include "cli/CliDataBaseHost.h"
#include "cli/CliOutput.h"
#include "cli/CliParser.h"
#include "cli/CompareOptions.h"
#include "database/DataBaseCommands.h"
#include "database/DataBaseOutput.h"
#include "search/Settings.h"

#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

// Local name for UsageError; it returns the exit code that UsageError gives for Error.
int Usage(const QString& Error) {
    return UsageError(Error);
}

// Local name for Refusal; it returns the exit code that Refusal gives for Error.
int Refuse(const QString& Error) {
    return Refusal(Error);
}

// The one positional argument; false with Error otherwise.
bool OnlyArgument(const TCliParser& Parser, const char* What, QString& Value, QString& Error) {
    // With no argument the error names What, e.g. "Missing FILE". With two or more it quotes
    // args[1], the first extra one: "a.lkwdb b.lkwdb" gives "Unexpected argument: b.lkwdb".
    const QStringList args = Parser.Positional();
    if (args.size() != 1) {
        Error = args.isEmpty() ? QStringLiteral("Missing %1").arg(QLatin1String(What))
                               : QStringLiteral("Unexpected argument: %1").arg(args[1]);
        return false;
    }
    Value = args.first();
    return true;
}

bool NoArguments(const TCliParser& Parser, QString& Error) {
    if (Parser.Positional().isEmpty())
        return true;
    // Only the first stray argument is named, even when there are several.
    Error = QStringLiteral("Unexpected argument: %1").arg(Parser.Positional().first());
    return false;
}

// A session, the terminal as its window and the database commands over them, for one run.
struct TCliDataBaseRun {
    // Members are built in their declaration order, not the order of this list: Host, Dialogs,
    // Session, Commands, Interrupt. Session takes Host, and Commands takes Session, Host and
    // Dialogs, which are all declared before it. Reordering the declarations would hand unbuilt
    // objects to these constructors. The two back-links are set in the body because Host is built
    // before Session exists.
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

int RunCreate(const QStringList& Args) {
    TCliParser parser("database create", "--folder DIR --output FILE.lkwdb [options]",
                      "Load the pictures of a folder and save them as a picture database. The "
                      "compare size, resampler and file types of the settings are the defaults.");
    parser.AddOption("folder", "The folder whose pictures (with its subfolders) are loaded.",
                     "DIR");
    parser.AddOption("output", "The picture database file to write.", "FILE.lkwdb");
    parser.AddOption("name",
                     "The name of the picture database (default \"New picture "
                     "database\").",
                     "NAME");
    AddCompareOptions(parser);
    AddFileTypesOption(parser);
    parser.AddOption("quiet", "Print no status lines.");
    // A set value means Parse has already ended the run, after help or a parse error, and that
    // value is the exit code.
    if (const auto exit = parser.Parse(Args))
        return *exit;
    const TSettings settings = StoredSettings();
    TCompareOptions compare = CompareOptionsFromSettings(settings);
    TFileTypeRows fileTypes = settings.FileTypes;
    QString error;
    // The checks short-circuit, so Error holds the first failure only: compare options, then file
    // types, then stray arguments.
    if (!ReadCompareOptions(parser, compare, error) || !ReadFileTypes(parser, fileTypes, error) ||
        !NoArguments(parser, error))
        return Usage(error);
    const QString folder = parser.Value("folder"), output = parser.Value("output");
    const QString name = parser.Value("name");
    const bool quiet = parser.IsSet("quiet");
    // Both options are required although they are parsed as options, so this check replaces a
    // positional count.
    if (folder.isEmpty() || output.isEmpty())
        return Usage(QStringLiteral("database create needs --folder DIR and --output FILE"));
    if (!QFileInfo(folder).isDir())
        return Refuse(QStringLiteral("Folder not found: ") + folder);
    // The output target is checked before any picture is loaded, so a bad path is refused before
    // the slow folder walk.
    const QString problem = DataBaseOutputProblem(QFileInfo(output).absoluteFilePath());
    if (!problem.isEmpty())
        return Refuse(QStringLiteral("Error while saving picture database: ") + problem);
    PrepareToLoadPictures();

    TCliDataBaseRun run(quiet);
    TSearchSession& session = run.Session;
    // Only the loading parts of the compare options reach the session: size, resampler, load mode
    // and file types. They must be set before LoadLocationPictures, which uses them.
    session.SpinEditResampleXChange(compare.LoadParameters.Width, compare.LoadParameters.Height);
    session.ResamplerChange(compare.LoadParameters.Resampler);
    session.LoadMode = compare.LoadParameters.Mode;
    session.FileTypes = fileTypes;
    session.LoadLocationPictures(QFileInfo(folder).absoluteFilePath());
    // A stop is checked before a refusal, so a run that was both stopped and refused exits with
    // ExitStopped.
    if (session.AbortProcessing() || run.Host.Stopped)
        return ExitStopped;
    if (run.Host.Refused)
        return ExitRefused;
    // A folder without pictures still makes a database; a refresh fills it later.
    run.Commands.SaveDataBaseFile(QFileInfo(output).absoluteFilePath(),
                                  name.isEmpty() ? QStringLiteral("New picture database") : name);
    // Saving can refuse too, for example on a write error, which the host records in Refused.
    if (run.Host.Refused)
        return ExitRefused;
    // A picture counts as failed when it has no image object or its bitmap is empty. Failed
    // pictures still count in the total printed below, e.g. "120 pictures at 50 x 50, 3 could not
    // be loaded."
    int64_t failed = 0;
    for (const TLumoObject& o : session.SessionPictureObjects())
        if (!o.ImageObject || o.ImageObject->Bitmap.Empty())
            ++failed;
    // Prints whatever the host last put in its current-file-name status label.
    std::printf("%s\n", TerminalText(run.Host.Label(TStatusLabel::CurrentFileName)).constData());
    std::printf("%lld pictures at %d x %d, %lld could not be loaded.\n",
                static_cast<long long>(session.SessionPictureObjects().size()),
                session.ProcessingDimensions().Width, session.ProcessingDimensions().Height,
                static_cast<long long>(failed));
    return 0;
}

// ---- info -----------------------------------------------------------------------------------

int RunInfo(const QStringList& Args) {
    TCliParser parser("database info", "FILE.lkwdb [options]",
                      "Name, root folder, dimensions and pictures of a picture database.");
    parser.AddPositional("FILE.lkwdb", "The picture database file.");
    parser.AddOption("entries", "Also list every picture with its sizes and file time.");
    AddFormatOption(parser);
    if (const auto exit = parser.Parse(Args))
        return *exit;
    TOutputFormat format = ofText;
    QString file, error;
    const bool entries = parser.IsSet("entries");
    // The format is read first, so a bad --format is reported even when the file argument is also
    // wrong.
    if (!ReadFormat(parser, format, error) || !OnlyArgument(parser, "FILE", file, error))
        return Usage(error);

    QString name, root;
    TFileNames names;
    TPictureObjects objects;
    int32_t width = 0, height = 0;
    try {
        // Either exception type becomes a refusal with the loader's message. Any other exception
        // type is not caught here.
        ReadPictureDataBase(file, name, names, objects, 0, 0, root, width, height, nullptr);
    } catch (const EPictureDataBaseError& e) {
        return Refuse(QStringLiteral("Error while loading picture database: ") + e.Message());
    } catch (const std::exception& e) {
        return Refuse(QStringLiteral("Error while loading picture database: ") +
                      QString::fromLocal8Bit(e.what()));
    }
    // The smaller of the two counts keeps index i valid in both names and objects. With 10 names
    // and 9 objects, 9 entries are listed and "count" is 9.
    const qsizetype count = std::min<qsizetype>(names.size(), qsizetype(objects.size()));
    if (format == ofJson) {
        // The JSON is built by hand: strings go through JsonString and numbers are inserted raw.
        // The entries array is always filled; --entries only affects the text output.
        QString json = QStringLiteral("{\"name\": %1, \"rootFolder\": %2, \"width\": %3, "
                                      "\"height\": %4, \"count\": %5, \"entries\": [")
                           .arg(JsonString(name), JsonString(root))
                           .arg(width)
                           .arg(height)
                           .arg(count);
        // The head is written first and each entry after it in turn, so the whole document is
        // never held in one string.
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
        // The summary block is always printed; the tab-separated entry lines are added only with
        // --entries.
        std::printf("Name: %s\nRoot folder: %s\nDimensions: %d x %d\nPictures: %lld\n",
                    TerminalText(name).constData(), TerminalText(root).constData(), width, height,
                    static_cast<long long>(count));
        if (entries)
            for (qsizetype i = 0; i < count; ++i) {
                const TLumoObject& o = objects[size_t(i)];
                // One line per picture: name, original size, processed size and the file time as
                // an unsigned number.
                std::printf("%s\t%d x %d\t%d x %d\t%llu\n", TerminalText(names.at(i)).constData(),
                            o.OriginalDimensions.Width, o.OriginalDimensions.Height,
                            o.ProcessedDimensions.Width, o.ProcessedDimensions.Height,
                            static_cast<unsigned long long>(o.FileLastModifiedTFileTime));
            }
    }
    return 0;
}

// ---- refresh --------------------------------------------------------------------------------

int RunRefresh(const QStringList& Args) {
    TCliParser parser("database refresh", "FILE.lkwdb [options]",
                      "Drop vanished pictures, add new ones and reload changed ones from the "
                      "folder of a picture database. The resampler and file types of the "
                      "settings are the defaults.");
    parser.AddPositional("FILE.lkwdb", "The picture database file.");
    parser.AddOption("resampler",
                     "0 box, 1 bicubic, 2 bilinear, 3 B-spline, 4 Catmull-Rom, 5 Lanczos3.", "N");
    parser.AddOption("quiet", "Print no status lines.");
    if (const auto exit = parser.Parse(Args))
        return *exit;
    const TSettings settings = StoredSettings();
    QString file, error;
    const QString resampler = parser.Value("resampler");
    const bool quiet = parser.IsSet("quiet");
    if (!OnlyArgument(parser, "FILE", file, error))
        return Usage(error);
    bool ok = true;
    // Without --resampler the stored setting is used; ok stays true, so only the range check
    // applies to it. "--resampler 7" fails the range check, and "--resampler x" fails toInt.
    const int resamplerIndex = resampler.isEmpty() ? settings.Resampler : resampler.toInt(&ok);
    if (!ok || resamplerIndex < 0 || resamplerIndex > 5)
        return Usage(
            QStringLiteral("Bad value for --resampler: \"%1\" (expected 0..5)").arg(resampler));
    if (!QFileInfo(file).isFile())
        return Refuse(QStringLiteral("File not found: ") + file);
    PrepareToLoadPictures();

    TCliDataBaseRun run(quiet);
    run.Session.ResamplerChange(resamplerIndex);
    run.Session.FileTypes = settings.FileTypes;
    // The database is added unchecked to this run's rows. Refresh neither loads nor saves the list
    // file of the configuration folder.
    if (!run.Commands.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), false))
        return ExitRefused;
    // The rescan works on SelectedRow; row 0 is taken as the database just added.
    run.Commands.SelectedRow = 0;
    run.Commands.RescanDatabasesFolder1Click();
    if (run.Host.Stopped || run.Session.AbortProcessing())
        return ExitStopped;
    if (run.Host.Refused)
        return ExitRefused;
    std::printf("%s\n", TerminalText(run.Host.Label(TStatusLabel::CurrentFileName)).constData());
    return 0;
}

// ---- the list -------------------------------------------------------------------------------

// Loads the list file of the configuration folder into Run's rows; false when there is none.
bool LoadList(TCliDataBaseRun& Run) {
    // An empty ListFileName stands for a configuration folder that cannot be found.
    if (Run.Commands.ListFileName.isEmpty()) {
        std::fprintf(stderr, "The configuration folder cannot be found.\n");
        return false;
    }
    Run.Commands.LoadDataBaseList();
    // A database that could not be read is reported and left out, as at start-up.
    Run.Host.Refused = false;
    return true;
}

int RunList(const QStringList& Args) {
    TCliParser parser("database list", "[options]",
                      "The picture database list of the configuration folder.");
    AddFormatOption(parser);
    parser.AddOption("quiet", "Print no status lines.");
    if (const auto exit = parser.Parse(Args))
        return *exit;
    TOutputFormat format = ofText;
    QString error;
    const bool quiet = parser.IsSet("quiet");
    if (!ReadFormat(parser, format, error) || !NoArguments(parser, error))
        return Usage(error);
    TCliDataBaseRun run(quiet);
    if (!LoadList(run))
        return ExitRefused;
    // Rows holds pointers; each one is dereferenced below.
    const auto& rows = run.Commands.Rows;
    if (format == ofJson) {
        QString json = QStringLiteral("[");
        for (size_t i = 0; i < rows.size(); ++i) {
            const TDataBaseListEntry& r = *rows[i];
            // "index" is the row position from 0, the same number that database remove takes as N.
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
        // The finished array goes through TerminalText in one piece and ends with a newline.
        std::printf("%s]\n", TerminalText(json).constData());
        return 0;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        const TDataBaseListEntry& r = *rows[i];
        // One tab-separated line per row: index, [x] when checked, caption, picture count,
        // dimensions, folder and file name.
        std::printf(
            "%zu\t[%c]\t%s\t%s pictures\t%s\t%s\t%s\n", i, r.Checked ? 'x' : ' ',
            TerminalText(r.Caption()).constData(), TerminalText(r.PicturesText()).constData(),
            TerminalText(r.DimensionsText()).constData(), TerminalText(r.FolderText()).constData(),
            TerminalText(r.DataBase->FileName).constData());
    }
    return 0;
}

int RunAdd(const QStringList& Args) {
    TCliParser parser("database add", "FILE.lkwdb [options]",
                      "Add a picture database to the list of the configuration folder.");
    parser.AddPositional("FILE.lkwdb", "The picture database file.");
    parser.AddOption("checked", "Check the new row, so database searches include it.");
    parser.AddOption("quiet", "Print no status lines.");
    if (const auto exit = parser.Parse(Args))
        return *exit;
    QString file, error;
    const bool quiet = parser.IsSet("quiet");
    const bool checked = parser.IsSet("checked");
    if (!OnlyArgument(parser, "FILE", file, error))
        return Usage(error);
    if (!QFileInfo(file).isFile())
        return Refuse(QStringLiteral("File not found: ") + file);
    TCliDataBaseRun run(quiet);
    // The existing list is loaded first, so the add appends to it and SaveDataBaseList writes the
    // old rows plus the new one.
    if (!LoadList(run))
        return ExitRefused;
    if (!run.Commands.AddPictureDataBaseToList(QFileInfo(file).absoluteFilePath(), checked))
        return ExitRefused;
    run.Commands.SaveDataBaseList();
    // The printed index is Rows.size() - 1, the last row, which is taken as the one just added.
    const TDataBaseListEntry& row = *run.Commands.Rows.back();
    std::printf("%zu\t%s\t%s pictures\t%s\n", run.Commands.Rows.size() - 1,
                TerminalText(row.Caption()).constData(),
                TerminalText(row.PicturesText()).constData(),
                TerminalText(row.DimensionsText()).constData());
    return 0;
}

int RunRemove(const QStringList& Args) {
    TCliParser parser("database remove", "N [options]",
                      "Remove row N from the picture database list of the configuration folder.");
    parser.AddPositional("N", "The row number, as database list shows it.");
    parser.AddOption("delete-file", "Delete the picture database file as well.");
    parser.AddOption("quiet", "Print no status lines.");
    if (const auto exit = parser.Parse(Args))
        return *exit;
    QString index, error;
    const bool quiet = parser.IsSet("quiet");
    const bool deleteFile = parser.IsSet("delete-file");
    if (!OnlyArgument(parser, "N", index, error))
        return Usage(error);
    bool ok = false;
    const int n = index.toInt(&ok);
    // "abc" fails toInt and "-1" fails the sign check; both are usage errors before the list is
    // loaded.
    if (!ok || n < 0)
        return Usage(QStringLiteral("Bad row number: \"%1\"").arg(index));
    TCliDataBaseRun run(quiet);
    if (!LoadList(run))
        return ExitRefused;
    // The upper bound can only be checked once the list is loaded. With 3 rows, N = 3 gives "No
    // picture database in row 3; the list has 3."
    if (size_t(n) >= run.Commands.Rows.size())
        return Refuse(QStringLiteral("No picture database in row %1; the list has %2.")
                          .arg(n)
                          .arg(run.Commands.Rows.size()));
    // The file name is copied before the delete because the row and its data go away with it.
    const QString fileName = run.Commands.Rows[size_t(n)]->DataBase->FileName;
    // This answers the command's dialogs in place of a user. The file-deletion question follows
    // --delete-file, and every other question gets Yes.
    run.Host.Answer = [deleteFile](TMessageId Id, TMessageButtons) {
        if (Id == TMessageId::DeleteDataBaseFile)
            return deleteFile ? TModalResult::Yes : TModalResult::No;
        return TModalResult::Yes; // the first question is the command itself
    };
    run.Commands.SelectedRow = n;
    // Success is judged by the row count: if DeleteDatabase1Click leaves it unchanged, nothing was
    // removed.
    const size_t before = run.Commands.Rows.size();
    run.Commands.DeleteDatabase1Click();
    if (run.Commands.Rows.size() == before)
        return Refuse(QStringLiteral("The picture database was not removed."));
    // The list is saved before the file check, so the row stays removed even when the file
    // deletion then fails.
    run.Commands.SaveDataBaseList();
    // Deletion is judged by whether the file still exists afterwards.
    if (deleteFile && QFileInfo::exists(fileName))
        return Refuse(QStringLiteral("Removed from the list, but the file could not be "
                                     "deleted: ") +
                      fileName);
    std::printf("Removed %s%s\n", TerminalText(fileName).constData(),
                deleteFile ? " and deleted the file" : "");
    return 0;
}

// A subcommand name, its help summary and its handler, which gets the arguments after the name.
struct TSubcommand {
    const char* Name;
    const char* Summary;
    int (*Run)(const QStringList& Arguments);
};
// The order here is the order of the help listing. Lookup matches the name exactly.
const TSubcommand Subcommands[] = {
    {"create", "load the pictures of a folder and save them as a picture database", RunCreate},
    {"info", "name, root folder, dimensions and pictures of a picture database", RunInfo},
    {"refresh", "bring a picture database up to date with its folder", RunRefresh},
    {"list", "the picture database list of the configuration folder", RunList},
    {"add", "add a picture database to the list", RunAdd},
    {"remove", "remove a row from the list (and delete its file)", RunRemove},
};

void PrintDataBaseHelp() {
    std::printf("Usage: lookwise-cli database SUBCOMMAND [options]\n\n"
                "Picture database files and the picture database list.\n\nSubcommands:\n");
    for (const TSubcommand& c : Subcommands)
        std::printf("  %-9s %s\n", c.Name, c.Summary);
    std::printf("\nEach subcommand answers --help with its own options.\n");
}

int RunDataBase(const QStringList& Arguments) {
    QStringList args = Arguments;
    if (args.isEmpty())
        return Usage(QStringLiteral("database needs a subcommand: create, info, refresh, list, "
                                    "add or remove"));
    // takeFirst removes the subcommand name, so each handler parses only its own arguments.
    const QString sub = args.takeFirst();
    // Only the first argument is checked for help, so "database create --help" reaches the create
    // parser instead.
    if (sub == QLatin1String("--help") || sub == QLatin1String("-h")) {
        PrintDataBaseHelp();
        return ExitOK;
    }
    for (const TSubcommand& c : Subcommands)
        if (sub == QLatin1String(c.Name))
            return c.Run(args);
    return Usage(QStringLiteral("Unknown database subcommand: %1").arg(sub));
}

// Registers RunDataBase under the command name "database" with its summary.
const TCliCommandRegistration
    Registration("database", "picture database files and the picture database list", RunDataBase);

} // namespace

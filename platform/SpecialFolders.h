#pragma once
// The shell's special folders and the program's configuration folder.

#include <QString>

// Shell special-folder ids the program asks for.
constexpr int CSIDL_PERSONAL = 0x0005;      // Documents
constexpr int CSIDL_MYPICTURES = 0x0027;    // Pictures
constexpr int CSIDL_LOCAL_APPDATA = 0x001c; // per-user application data

// The folder's path without a trailing separator, or the empty string when it cannot be
// resolved (Pictures or Documents switched off by pointing them at the home folder, or not
// set to an absolute path). The folder need not exist.
QString SpecialFolderPath(int Csidl);

// The configuration folder with a trailing separator, created (with missing parents) on every
// call when it does not exist; the empty string when it cannot be built. LOOKWISE_CONFIG_DIR
// names another folder.
QString ConfigFolder();

// The configuration file: the executable's name with ".ini" in the configuration folder. The
// command-line front-end shares the program's file ("lookwise-cli" reads "lookwise.ini").
// Empty when there is no configuration folder. Works before a Qt application object exists.
QString ConfigFileName();

// The running program's file, asked of the system; the same as
// QCoreApplication::applicationFilePath() but without needing an application object.
QString ProgramFilePath();

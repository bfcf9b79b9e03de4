#pragma once
// Where the window keeps its two files. Started from a shell, it keeps them in the working
// directory. The desktop entry starts it with --state-folder instead: a desktop launch has the
// home folder (or whatever the desktop chose) as working directory, so the files then go to the
// user's state folder, $XDG_STATE_HOME/orvitools.

#include <QString>

#include <filesystem>

namespace app {

// The option of the desktop entry's Exec line.
inline constexpr char kStateFolderOption[] = "--state-folder";

// Removes every kStateFolderOption from argv (so that Qt does not see it) and tells whether
// there was one.
bool TakeStateFolderOption(int& argc, char** argv);

// $XDG_STATE_HOME/orvitools, with ~/.local/state when XDG_STATE_HOME is unset, empty or relative
// (the XDG base directory rules ignore a relative path). Empty when HOME is needed and is not an
// absolute path either.
std::filesystem::path StateFolder();

// Creates the state folder where it is missing (new folders private to the user, as the XDG
// rules ask) and makes it the working directory. An empty string on success, otherwise the
// reason, for a message.
QString EnterStateFolder();

}  // namespace app

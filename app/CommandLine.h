#pragma once
// The window program's command line. orvitools takes --help, --version and Qt's own standard
// options (-platform NAME, -style NAME, ...), which pass on to QApplication; --state-folder is
// taken apart before (app/StateFolder.h). Anything else is a usage error: one line on standard
// error, exit status 2, and no window.

#include <optional>

namespace app {

inline constexpr int kExitUsage = 2;

// Reads the arguments. Help and version are printed here; so is a usage error. The exit status
// when the program ends here, nothing when the window is to open.
std::optional<int> HandleCommandLine(int argc, char** argv);

// Holds back Qt's messages while the application object connects to the display. When Qt finds
// no display it ends the program with a fatal message and an abort (exit 134, and "Reinstalling
// the application may fix this problem"): this prints one line instead and ends with status 1.
// Messages of a start that succeeds are handed on, in order, when the guard ends.
class DisplayStartGuard {
public:
    DisplayStartGuard();
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

}  // namespace app

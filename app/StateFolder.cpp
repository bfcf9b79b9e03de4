/*
 * Moves the process into a per-user folder for a desktop start: the option is stripped from the
 * command line, the folder is worked out from the environment, then created and entered. Failure
 * comes back as text for the user, with an empty string meaning success. The working directory
 * belongs to the whole process, so relative file names used afterwards resolve in that folder.
 */
#include "app/StateFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

#include "util/FileState.h"

namespace app {

namespace {

// Unset, empty and relative values all give an empty path, so callers need a single check.
std::filesystem::path AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    std::filesystem::path path(value);
    return path.is_absolute() ? path : std::filesystem::path();
}

}  // namespace

bool TakeStateFolderOption(int& argc, char** argv)
{
    bool found = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], kStateFolderOption) == 0)
            found = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    // An argv list ends with a null pointer, and the shortened one keeps that: {app,
    // --state-folder, -x} becomes {app, -x, null} with argc 2.
    argv[argc] = nullptr;
    return found;
}

std::filesystem::path StateFolder()
{
    std::filesystem::path base = AbsoluteFromEnvironment("XDG_STATE_HOME");
    if (base.empty()) {
        const std::filesystem::path home = AbsoluteFromEnvironment("HOME");
        if (home.empty())
            return {};
        base = home / ".local" / "state";
    }
    return base / "orvitools";
}

QString EnterStateFolder()
{
    const std::filesystem::path folder = StateFolder();
    if (folder.empty())
        return QString::fromUtf8("找不到用户的状态文件夹：HOME 与 XDG_STATE_HOME 都不是绝对路径。");
    const QString name = QString::fromStdString(folder.string());
    if (const std::error_code error = util::MakePrivateFolders(folder))
        return QString::fromUtf8("无法创建文件夹 %1：%2").arg(name, QString::fromLocal8Bit(error.message()));
    if (::chdir(folder.c_str()) != 0)
        return QString::fromUtf8("无法进入文件夹 %1：%2").arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    return {};
}

}  // namespace app

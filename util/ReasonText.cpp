/*
 * Translates a reason by looking its exact words up in a table that is built on the first call and
 * only read afterwards. The table joins the system's messages, fetched by error number, with fixed
 * English phrases. A text that is not found whole is split at its bracket and both parts go
 * through the same lookup; what is still unknown comes back untranslated.
 */
#include "util/ReasonText.h"

#include <cerrno>
#include <map>
#include <system_error>

#include "util/Utf.h"

namespace util {
namespace {

struct SystemReason {
    int error;
    std::u16string_view text;
};

// The errors that files, folders and mounts give, as the C library's Chinese catalogue words them.
constexpr SystemReason kSystemReasons[] = {
    {EACCES, u"权限不够"},          {EPERM, u"不允许的操作"},        {ENOENT, u"没有那个文件或目录"},
    {ENOSPC, u"设备上没有空间"},    {EDQUOT, u"超出磁盘配额"},       {EROFS, u"只读文件系统"},
    {EISDIR, u"是一个目录"},        {ENOTDIR, u"不是目录"},          {EEXIST, u"文件已存在"},
    {EFBIG, u"文件过大"},           {EIO, u"输入/输出错误"},         {ENAMETOOLONG, u"文件名过长"},
    {ELOOP, u"符号链接的层数过多"}, {ENOTCONN, u"传输端点尚未连接"}, {EBUSY, u"设备或资源忙"},
    {ETXTBSY, u"文本文件忙"},       {ENOMEM, u"无法分配内存"},       {EINVAL, u"无效的参数"},
    {EAGAIN, u"资源暂时不可用"},    {EXDEV, u"无效的跨设备链接"},    {EMFILE, u"打开的文件过多"},
    {ENXIO, u"没有那个设备或地址"}, {ESTALE, u"过旧的文件句柄"},     {EBADF, u"错误的文件描述符"},
};

// The English is the key and must match to the letter: "Not a regular file" and "not a regular
// file" are two entries.
struct OwnReason {
    std::string_view english;
    std::u16string_view text;
};

// The reasons of the program's own file helpers (util/FileState, util/AtomicFile, util/Md5,
// ops/FileOps), which the system has no word for.
constexpr OwnReason kOwnReasons[] = {
    {"a symbolic link", u"符号链接"},
    {"a folder", u"文件夹"},
    {"a FIFO", u"FIFO（命名管道）"},
    {"a socket", u"套接字"},
    {"a character device", u"字符设备"},
    {"a block device", u"块设备"},
    {"not a regular file", u"不是普通文件"},
    {"Is a symbolic link", u"是符号链接"},
    {"Is a FIFO (named pipe)", u"是 FIFO（命名管道）"},
    {"Is a socket", u"是套接字"},
    {"Is a device", u"是设备"},
    {"Has other names (hard links)", u"有其他名称（硬链接）"},
    {"Cannot keep the file's owner and group", u"无法保留文件的所有者和组"},
    {"Removed by another program while it was worked on", u"处理期间已被另一个程序删除"},
    {"Replaced by another program while it was worked on", u"处理期间已被另一个程序替换"},
    {"Changed by another program while it was worked on", u"处理期间已被另一个程序改动"},
    {"it is a folder", u"它是文件夹"},
    {"it is not a regular file (a pipe, socket or device has no fixed content)",
     u"它不是普通文件（管道、套接字或设备没有固定的内容）"},
    {"Not a regular file", u"不是普通文件"},
    {"The file became shorter while it was read", u"读取期间文件变短了"},
    {"Is the input file itself", u"就是输入文件本身"},
    {"out of memory", u"内存不足"},
};

const std::map<std::string, std::u16string>& Table()
{
    // Keyed by the C library's own words for each error, whatever language they are in.
    static const std::map<std::string, std::u16string> table = [] {
        std::map<std::string, std::u16string> made;
        // emplace keeps the first entry for a key, so where two errors share one message the
        // earlier row wins, and a system message wins over an own phrase of the same words.
        for (const SystemReason& reason : kSystemReasons)
            made.emplace(std::generic_category().message(reason.error), reason.text);
        for (const OwnReason& reason : kOwnReasons)
            made.emplace(reason.english, reason.text);
        return made;
    }();
    return table;
}

}  // namespace

std::u16string ReasonText(std::string_view reason)
{
    const auto& table = Table();
    // The whole text goes first because some keys hold brackets themselves, such as "Is a FIFO
    // (named pipe)", and must not be split.
    if (const auto found = table.find(std::string(reason)); found != table.end())
        return found->second;
    const std::size_t open = reason.find(" (");
    if (open != std::string_view::npos && reason.ends_with(')')) {
        const std::string_view what = reason.substr(0, open);
        // Leaves out the two characters of " (" and the closing bracket. For "a FIFO (out of
        // memory)", open is 6 and the size 22, so 13 characters from 8 on give "out of memory".
        const std::string_view why = reason.substr(open + 2, reason.size() - open - 3);
        // Only a known first part allows the split; the part in brackets may be unknown and then
        // stays as it is. The recursion ends because each part is shorter than the reason.
        if (table.contains(std::string(what)))
            return ReasonText(what) + u"（" + ReasonText(why) + u"）";
    }
    return FromUtf8OrBytes(reason);
}

}  // namespace util

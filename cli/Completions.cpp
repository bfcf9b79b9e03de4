// orvitools-cli-completions: writes the shell completion of orvitools-cli for bash, zsh or fish,
// made from the operation table itself, so that the completions list exactly the operations the
// program takes. Run by the build; the scripts are installed, this program is not.
//   orvitools-cli-completions bash|zsh|fish

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/Dispatcher.h"
#include "util/Encoding.h"

namespace {

struct OptionInfo {
    std::string_view shortName;  // without the dash; empty when there is none
    std::string_view longName;   // without the dashes
    bool takesValue;
    std::string_view help;
    bool encodingValue = false;  // its value is one of the encodings' names
};

// The options of orvitools-cli (cli/main.cpp); "--" is completed apart.
constexpr OptionInfo kOptions[] = {
    {"", "raw", false, "keep line breaks as they are"},
    {"", "from", true, "regex-find: search from the selection end N"},
    {"", "encoding", true, "ascii-hex, hex-to-char, length: the encoding of the bytes", true},
    {"", "to", true, "the encoding of the output", true},
    {"h", "help", false, "print the help and exit"},
    {"V", "version", false, "print the version and exit"},
};

// The encodings' names, separated by spaces.
std::string EncodingNames()
{
    std::string names;
    for (const util::EncodingInfo& info : util::Encodings())
        names += (names.empty() ? "" : " ") + std::string(info.name);
    return names;
}

// The options whose value is an encoding's name, as a case pattern of bash: --encoding|--to.
std::string EncodingOptionsPattern()
{
    std::string pattern;
    for (const OptionInfo& option : kOptions)
        if (option.encodingValue)
            pattern += (pattern.empty() ? "--" : "|--") + std::string(option.longName);
    return pattern;
}

bool TakesFile(const cli::OperationInfo& op)
{
    return op.arguments.starts_with("FILE");
}

// text inside single quotes of a POSIX shell, zsh or fish: each ' closes the quotes, adds an
// escaped quote and opens them again; fish and zsh take the same form.
std::string SingleQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

// fish's single quotes take \' and \\ instead of the POSIX form.
std::string FishQuoted(std::string_view text)
{
    std::string quoted = "'";
    for (const char c : text) {
        if (c == '\'' || c == '\\')
            quoted += '\\';
        quoted += c;
    }
    return quoted + "'";
}

std::string OperationNames(bool (*which)(const cli::OperationInfo&))
{
    std::string names;
    for (const cli::OperationInfo& op : cli::Operations()) {
        if (!which(op))
            continue;
        if (!names.empty())
            names += ' ';
        names += op.name;
    }
    return names;
}

bool Every(const cli::OperationInfo&)
{
    return true;
}

void WriteBash()
{
    std::string options;
    for (const OptionInfo& option : kOptions) {
        if (!option.shortName.empty())
            options += "-" + std::string(option.shortName) + " ";
        options += "--" + std::string(option.longName) + " ";
    }
    options += "--";
    std::printf(R"(# bash completion for orvitools-cli, generated from its operation table.
_orvitools_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='%s'
    local operations='%s'
    local file_operations=' %s '
    [[ $prev == --from ]] && { COMPREPLY=(); return 0; }
    local name
    case $prev in
        %s)
            # Encoding names are taken in any case, so they are completed in any case.
            COMPREPLY=()
            for name in %s; do
                [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$name")
            done
            return 0 ;;
    esac
    # The operation is the first word that is not an option; -- ends the options.
    local i word operation='' ended=''
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                --from | --encoding | --to) ((i++)); continue ;;
                -*) continue ;;
            esac
        fi
        operation=$word
        break
    done
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -z $operation ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$operations" -- "$cur")
    elif [[ $file_operations == *" $operation "* ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    else
        COMPREPLY=()
    fi
    return 0
}
complete -F _orvitools_cli orvitools-cli
)",
                options.c_str(), OperationNames(Every).c_str(), OperationNames(TakesFile).c_str(),
                EncodingOptionsPattern().c_str(), EncodingNames().c_str());
}

// zsh's descriptions: a colon ends the name in _describe's entries and a bracket the text in
// the option lines of _arguments.
std::string ZshEscaped(std::string_view text, std::string_view special)
{
    std::string escaped;
    for (const char c : text) {
        if (special.find(c) != std::string_view::npos)
            escaped += '\\';
        escaped += c;
    }
    return escaped;
}

void WriteZsh()
{
    std::printf("#compdef orvitools-cli\n"
                "# zsh completion for orvitools-cli, generated from its operation table.\n"
                "local -a operations\noperations=(\n");
    for (const cli::OperationInfo& op : cli::Operations())
        std::printf("  %s\n", SingleQuoted(ZshEscaped(op.name, ":") + ":" + ZshEscaped(op.help, ":")).c_str());
    std::printf(")\nlocal state\n_arguments -S");
    for (const OptionInfo& option : kOptions) {
        const std::string help =
            "[" + ZshEscaped(option.help, "[]:") + "]" +
            (option.encodingValue ? ":NAME:{compadd -M 'm:{a-zA-Z}={A-Za-z}' -- " + EncodingNames() + "}"
             : option.takesValue  ? ":N: "
                                  : "");
        if (option.shortName.empty()) {
            std::printf(" \\\n  %s", SingleQuoted("--" + std::string(option.longName) + help).c_str());
        } else {
            // --help and --version end the run: nothing else is completed with them.
            std::printf(" \\\n  '(- *)'{-%.*s,--%.*s}%s", static_cast<int>(option.shortName.size()),
                        option.shortName.data(), static_cast<int>(option.longName.size()), option.longName.data(),
                        SingleQuoted(help).c_str());
        }
    }
    std::printf(" \\\n  '1:operation:->operation' \\\n  '*::argument:->argument'\n"
                "case $state in\n"
                "  operation) _describe -t operations operation operations ;;\n"
                "  argument)\n"
                "    case $words[1] in\n"
                "      %s) _files ;;\n"
                "    esac ;;\n"
                "esac\n",
                [] {
                    std::string alternatives = OperationNames(TakesFile);
                    for (char& c : alternatives)
                        if (c == ' ')
                            c = '|';
                    return alternatives;
                }()
                    .c_str());
}

void WriteFish()
{
    const std::string operations = OperationNames(Every);
    std::printf("# fish completion for orvitools-cli, generated from its operation table.\n"
                "complete -c orvitools-cli -f\n");
    for (const OptionInfo& option : kOptions) {
        std::printf("complete -c orvitools-cli");
        if (!option.shortName.empty())
            std::printf(" -s %.*s", static_cast<int>(option.shortName.size()), option.shortName.data());
        std::printf(" -l %.*s%s%s -d %s\n", static_cast<int>(option.longName.size()), option.longName.data(),
                    option.takesValue ? " -x" : "",
                    option.encodingValue ? (" -a " + FishQuoted(EncodingNames())).c_str() : "",
                    FishQuoted(option.help).c_str());
    }
    for (const cli::OperationInfo& op : cli::Operations())
        std::printf("complete -c orvitools-cli -n 'not __fish_seen_subcommand_from %s' -a %s -d %s\n",
                    operations.c_str(), std::string(op.name).c_str(), FishQuoted(op.help).c_str());
    std::printf("complete -c orvitools-cli -n '__fish_seen_subcommand_from %s' -F\n",
                OperationNames(TakesFile).c_str());
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string_view shell = argc == 2 ? argv[1] : "";
    if (shell == "bash")
        WriteBash();
    else if (shell == "zsh")
        WriteZsh();
    else if (shell == "fish")
        WriteFish();
    else {
        std::fprintf(stderr, "usage: orvitools-cli-completions bash|zsh|fish\n");
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}

// orvitools-cli-completions: writes the shell completion of orvitools-cli for bash, zsh or fish,
// made from the operation table itself, so that the completions list exactly the operations the
// program takes. Run by the build; the scripts are installed, this program is not.
//   orvitools-cli-completions bash|zsh|fish

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Dispatcher.h"
#include "util/Encoding.h"

namespace {

// What an option's value is, for what the shells offer after it.
enum class Value {
    None,      // the option takes no value
    Free,      // a number or a word: nothing is offered
    Encoding,  // one of the encodings' names
    Step,      // a chain's step: its operation's name is offered
    File,
    Folder,
};

struct OptionInfo {
    std::string_view shortName;  // without the dash; empty when there is none
    std::string_view longName;   // without the dashes; empty when there is none
    Value value;
    std::string help;
};

// The options of orvitools-cli (cli/main.cpp and the chains' options); "--" is completed apart.
// The operations that --from and --encoding belong to are named from the operation table.
const std::vector<OptionInfo> kOptions = {
    {"", "raw", Value::None, "keep line breaks as they are"},
    {"", "from", Value::Free,
     workspace::ListOperations(workspace::IsFind) + ": search from N; otherwise the encoding of the input or auto"},
    {"", "encoding", Value::Encoding,
     workspace::ListOperations(workspace::TakesEncoding) + ": the encoding of the bytes"},
    {"", "to", Value::Encoding, "the encoding of the output"},
    {"e", "", Value::Step, "run a step of a chain (repeatable)"},
    {"", "recipe", Value::File, "run the steps of a recipe file"},
    {"o", "", Value::Folder, "write each result into a folder"},
    {"", "in-place", Value::None, "write each result back into its file"},
    {"j", "", Value::Free, "run N files at once"},
    {"h", "help", Value::None, "print the help and exit"},
    {"V", "version", Value::None, "print the version and exit"},
};

// Words that the command line takes as its first operand besides the operations.
constexpr std::string_view kDetectEncoding = "detect-encoding";

// The options' spellings as the shells write them: "-e", "--recipe", "-h --help".
std::string Spellings(const OptionInfo& option, std::string_view separator)
{
    std::string spelled;
    if (!option.shortName.empty())
        spelled += "-" + std::string(option.shortName);
    if (!option.longName.empty())
        spelled += (spelled.empty() ? "" : std::string(separator)) + "--" + std::string(option.longName);
    return spelled;
}

// The options that which selects, as a case pattern of bash: "--encoding | --to".
std::string OptionsPattern(bool (*which)(const OptionInfo&))
{
    std::string pattern;
    for (const OptionInfo& option : kOptions)
        if (which(option))
            pattern += (pattern.empty() ? "" : " | ") + Spellings(option, " | ");
    return pattern;
}

template <Value kind> bool Takes(const OptionInfo& option)
{
    return option.value == kind;
}

bool TakesAValue(const OptionInfo& option)
{
    return option.value != Value::None;
}

// The encodings' names, separated by spaces.
std::string EncodingNames()
{
    std::string names;
    for (const util::EncodingInfo& info : util::Encodings())
        names += (names.empty() ? "" : " ") + std::string(info.name);
    return names;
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

// The operations that which selects, and detect-encoding (which takes files) with them.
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
    return names + " " + std::string(kDetectEncoding);
}

bool Every(const cli::OperationInfo&)
{
    return true;
}

// The operations' names without detect-encoding, separated by spaces: what a chain's step begins with.
std::string StepNames()
{
    std::string names;
    for (const cli::OperationInfo& op : cli::Operations())
        names += (names.empty() ? "" : " ") + std::string(op.name);
    return names;
}

void WriteBash()
{
    std::string options;
    for (const OptionInfo& option : kOptions)
        options += Spellings(option, " ") + " ";
    options += "--";
    std::printf(R"(# bash completion for orvitools-cli, generated from its operation table.
_orvitools_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='%s'
    local operations='%s'
    local file_operations=' %s '
    local name
    case $prev in
        %s)
            # Encoding names are taken in any case, so they are completed in any case.
            COMPREPLY=()
            for name in %s; do
                [[ ${name,,} == "${cur,,}"* ]] && COMPREPLY+=("$name")
            done
            return 0 ;;
        %s)
            mapfile -t COMPREPLY < <(compgen -W '%s' -- "$cur")
            return 0 ;;
        %s)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return 0 ;;
        %s)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -d -- "$cur")
            return 0 ;;
        %s)
            COMPREPLY=()
            return 0 ;;
    esac
    # The operation is the first word that is not an option; -- ends the options. A chain (-e,
    # --recipe) takes files as its operands.
    local i word operation='' ended='' chain=''
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ -z $ended ]]; then
            case $word in
                --) ended=1; continue ;;
                -e | --recipe) chain=1; ((i++)); continue ;;
                %s) ((i++)); continue ;;
                -*) continue ;;
            esac
        fi
        [[ -n $chain ]] && break
        operation=$word
        break
    done
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    elif [[ -n $chain || $file_operations == *" $operation "* ]]; then
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
    elif [[ -z $operation ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$operations" -- "$cur")
    else
        COMPREPLY=()
    fi
    return 0
}
complete -F _orvitools_cli orvitools-cli
)",
                options.c_str(), OperationNames(Every).c_str(), OperationNames(TakesFile).c_str(),
                OptionsPattern(Takes<Value::Encoding>).c_str(), EncodingNames().c_str(),
                OptionsPattern(Takes<Value::Step>).c_str(), StepNames().c_str(),
                OptionsPattern(Takes<Value::File>).c_str(), OptionsPattern(Takes<Value::Folder>).c_str(),
                OptionsPattern(Takes<Value::Free>).c_str(), OptionsPattern(TakesAValue).c_str());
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
    std::printf("  %s\n", SingleQuoted(std::string(kDetectEncoding) + ":print the encoding of each file").c_str());
    std::printf(")\nlocal state\n_arguments -S");
    for (const OptionInfo& option : kOptions) {
        std::string value;
        switch (option.value) {
        case Value::None: break;
        case Value::Free: value = ":N: "; break;
        case Value::Encoding: value = ":NAME:{compadd -M 'm:{a-zA-Z}={A-Za-z}' -- " + EncodingNames() + "}"; break;
        case Value::Step: value = ":STEP:(" + StepNames() + ")"; break;
        case Value::File: value = ":FILE:_files"; break;
        case Value::Folder: value = ":DIR:_files -/"; break;
        }
        const std::string help = "[" + ZshEscaped(option.help, "[]:") + "]" + value;
        if (option.shortName.empty() || option.longName.empty()) {
            std::printf(" \\\n  %s", SingleQuoted(Spellings(option, "") + help).c_str());
        } else {
            // --help and --version end the run: nothing else is completed with them.
            std::printf(" \\\n  '(- *)'{-%.*s,--%.*s}%s", static_cast<int>(option.shortName.size()),
                        option.shortName.data(), static_cast<int>(option.longName.size()), option.longName.data(),
                        SingleQuoted(help).c_str());
        }
    }
    // A chain (-e, --recipe) takes files as its operands.
    std::printf(" \\\n  '1:operation:->operation' \\\n  '*::argument:->argument'\n"
                "case $state in\n"
                "  operation)\n"
                "    if (( ${words[(I)(-e|--recipe)]} )); then _files\n"
                "    else _describe -t operations operation operations; fi ;;\n"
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
        if (!option.longName.empty())
            std::printf(" -l %.*s", static_cast<int>(option.longName.size()), option.longName.data());
        switch (option.value) {
        case Value::None: break;
        case Value::Free: std::printf(" -x"); break;
        case Value::Encoding: std::printf(" -x -a %s", FishQuoted(EncodingNames()).c_str()); break;
        case Value::Step: std::printf(" -x -a %s", FishQuoted(StepNames()).c_str()); break;
        case Value::File: std::printf(" -r -F"); break;
        case Value::Folder: std::printf(" -x -a '(__fish_complete_directories)'"); break;
        }
        std::printf(" -d %s\n", FishQuoted(option.help).c_str());
    }
    for (const cli::OperationInfo& op : cli::Operations())
        std::printf("complete -c orvitools-cli -n 'not __fish_seen_subcommand_from %s' -a %s -d %s\n",
                    operations.c_str(), std::string(op.name).c_str(), FishQuoted(op.help).c_str());
    std::printf("complete -c orvitools-cli -n 'not __fish_seen_subcommand_from %s' -a %s -d %s\n", operations.c_str(),
                std::string(kDetectEncoding).c_str(), FishQuoted("print the encoding of each file").c_str());
    std::printf("complete -c orvitools-cli -n '__fish_seen_subcommand_from %s' -F\n",
                OperationNames(TakesFile).c_str());
    // A chain takes files as its operands.
    std::printf("complete -c orvitools-cli -n '__fish_contains_opt -s e recipe' -F\n");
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

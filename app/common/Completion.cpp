//===- Completion.cpp - shell completion for a tool, from its command table ---*- C++ -*-===//
#include "app/common/Completion.h"

#include <algorithm>
#include <cctype>
#include <string_view>
#include <vector>

namespace ov::app {
namespace {

// Turns a tool's command table into the text of three completion scripts, for bash, zsh and fish,
// each returned as a string. valueCandidates() and operandsOf() first reduce the table's notation
// to Candidates, which bashCandidates(), zshAction() and fishArguments() then write in their
// shell's syntax. The bash and fish scripts walk the typed words themselves, with valueOptions()
// telling them which options take a value, while zsh leaves that walk to _arguments. Much of the
// code is shell text inside C++ literals, so table text passes through shQuoted() or fishQuoted()
// where it becomes a shell word.
enum class Kind { Nothing, Files, Groups };

// What one value or operand completes to: fixed words, and files or groups.
struct Candidates {
    Kind kind = Kind::Nothing;
    // May be filled along with kind: "FILE|-" gives Files and the word "-".
    std::vector<std::string> words;
};

// Names are compared exactly and in upper case, except that a name beginning with FILE, such as
// "FILE2", also counts as a file. An unknown name such as "N" gives Nothing, so no candidates are
// offered for it.
Kind kindOfName(std::string_view name) {
    if (name == "GROUP") return Kind::Groups;
    if (name == "PATH" || name == "OUT" || name == "DIR" || name.substr(0, 4) == "FILE") return Kind::Files;
    return Kind::Nothing;
}

// Empty pieces are dropped, so runs of the separator and separators at either end do no harm:
// "a||b" gives a and b, and an empty text gives no pieces.
std::vector<std::string> split(std::string_view text, char by) {
    std::vector<std::string> out;
    std::size_t start = 0;
    // The bound is <= because start is one past the last separator; when no separator is left, end
    // becomes text.size() and start ends up beyond it, which stops the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(by, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) out.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// A value without "|" is a name for what goes there and never a fixed word, so a lone "xml" would
// give no candidates.
Candidates valueCandidates(const OptionEntry& o) {
    Candidates c;
    if (o.value.find('|') == std::string_view::npos) {
        c.kind = kindOfName(o.value);
        return c;
    }
    // "xml|binary|json" are the words themselves; "FILE|DIR" names what is completed.
    for (const std::string& alternative : split(o.value, '|')) {
        // One capital letter is enough to make an alternative a placeholder; digits and signs
        // leave it a word. If several placeholders name a kind, the last one sets it.
        const bool placeholder =
            std::any_of(alternative.begin(), alternative.end(), [](char ch) { return ch >= 'A' && ch <= 'Z'; });
        if (!placeholder) c.words.push_back(alternative);
        else if (Kind kind = kindOfName(alternative); kind != Kind::Nothing) c.kind = kind;
    }
    return c;
}

// A command's operands by position ("show | set PATH": show or set, then a file); the last
// repeats when it ends in "...".
struct Operands {
    std::vector<Candidates> positions;
    // Set when a word ends in "...", whichever alternative holds it, and then applied by the
    // script writers to the last of positions.
    bool lastRepeats = false;
};

// Merges the alternatives position by position. "show | set PATH" becomes the lists {show} and
// {set, PATH}; position 0 then collects the words show and set, and position 1 becomes Files.
Operands operandsOf(const CommandEntry& command) {
    Operands out;
    std::vector<std::vector<std::string>> alternatives{{}};
    for (const std::string& word : split(command.operands, ' ')) {
        // A "|" with spaces around it parts whole operand lists, while one inside a word, as in
        // "on|off", parts the choices for a single position and is split further down.
        if (word == "|") alternatives.emplace_back();
        else alternatives.back().push_back(word);
    }
    for (const std::vector<std::string>& words : alternatives) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            std::string word = words[i];
            // Brackets go first so that the dots are found at the end of an optional operand:
            // "[FILE...]" becomes "FILE...", then "FILE" with lastRepeats set.
            word.erase(std::remove_if(word.begin(), word.end(), [](char c) { return c == '[' || c == ']'; }),
                       word.end());
            if (word.size() > 3 && word.compare(word.size() - 3, 3, "...") == 0) {
                word.resize(word.size() - 3);
                out.lastRepeats = true;
            }
            // Grows the list as soon as a longer alternative needs it. This also means positions
            // is not empty once lastRepeats is set, which bashCompletion() relies on when it calls
            // back().
            if (out.positions.size() <= i) out.positions.resize(i + 1);
            Candidates& at = out.positions[i];
            for (const std::string& part : split(word, '|')) {
                if (std::all_of(part.begin(), part.end(),
                                [](char c) { return std::islower(static_cast<unsigned char>(c)); }))
                    at.words.push_back(part);
                else if (Kind kind = kindOfName(part); kind != Kind::Nothing) at.kind = kind;
            }
        }
    }
    return out;
}

// Every option that takes a value, where a command line may give it: "-" before the command.
struct ValueOption {
    std::string command;
    // Points into the ToolTable given to valueOptions(), so that table must outlive the list and
    // must not change meanwhile.
    const OptionEntry* option;
};

// Keeps the command next to each option because the same letter or name may take a value in one
// command and not in another. The loops bind by reference, as the stored addresses must be those
// of the table's own entries and not of copies.
std::vector<ValueOption> valueOptions(const ToolTable& tool) {
    std::vector<ValueOption> out;
    for (const OptionEntry& o : tool.globalOptions)
        if (!o.value.empty()) out.push_back({"-", &o});
    for (const CommandEntry& c : tool.commands)
        for (const OptionEntry& o : c.options)
            if (!o.value.empty()) out.push_back({std::string(c.name), &o});
    return out;
}

// The words are parted by single spaces, which is how compgen -W, zsh's "(a b)" and fish's -a read
// a list; a word with a space in it would be read as two.
std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
    return out;
}

// "help" is added by hand because the scripts offer it beside the commands that the table lists.
std::vector<std::string> commandNames(const ToolTable& tool) {
    std::vector<std::string> names;
    for (const CommandEntry& c : tool.commands) names.emplace_back(c.name);
    names.emplace_back("help");
    return names;
}

// Gives "-f" and then "--format" for an option with both forms; a zero shortName means there is no
// short form.
std::vector<std::string> optionWords(const std::vector<OptionEntry>& options) {
    std::vector<std::string> words;
    for (const OptionEntry& o : options) {
        if (o.shortName) words.push_back(std::string("-") + o.shortName);
        words.push_back("--" + std::string(o.name));
    }
    return words;
}

std::vector<OptionEntry> withStandard(std::vector<OptionEntry> options) {
    // begin() and end() come from two separate calls, so standardOptions() has to return a
    // reference to one lasting list. The parameter is a copy, which leaves the table as it was.
    options.insert(options.end(), standardOptions().begin(), standardOptions().end());
    return options;
}

// POSIX shell, bash and zsh quoting.
std::string shQuoted(std::string_view text) {
    std::string out = "'";
    // A single-quoted shell string cannot hold a single quote, so the string is closed, an escaped
    // quote added and the string opened again: it's becomes 'it'\''s'.
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Inside single quotes fish does read a backslash before a quote or another backslash, so it's
// becomes 'it\'s'. The form that shQuoted() writes is for the other two shells.
std::string fishQuoted(std::string_view text) {
    std::string out = "'";
    for (char c : text) {
        if (c == '\\' || c == '\'') out += '\\';
        out += c;
    }
    return out + "'";
}

// A help text as a one-line description inside zsh's _arguments words ("--depth=[...]").
std::string zshDescription(std::string_view text) {
    std::string out;
    for (char c : oneLine(text)) {
        // Brackets delimit the description and colons part the fields of an _arguments word, so
        // both need a backslash, as does the backslash itself.
        if (c == '[' || c == ']' || c == ':' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// The name is the prefix of the scripts' functions, with hyphens turned to underscores: "my-tool"
// gives "_my_tool".
std::string functionName(const ToolTable& tool) {
    std::string name = "_" + std::string(tool.name);
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

// The loop that finds, in bash's `words` before the cursor, the command (or "-") and how
// many operands it has, and the --library given, for listing groups.
std::string bashScan(const ToolTable& tool) {
    // Becomes one case pattern such as 'list -f'|'list --format'. The script matches it against
    // "$command $word", so an option takes a value only under the command that declares it.
    std::string valueCases;
    for (const ValueOption& v : valueOptions(tool)) {
        if (v.option->shortName)
            valueCases += std::string(valueCases.empty() ? "" : "|") + shQuoted(v.command + " -" + v.option->shortName);
        valueCases +=
            std::string(valueCases.empty() ? "" : "|") + shQuoted(v.command + " --" + std::string(v.option->name));
    }
    // The loop uses words, cword and library from the function it is pasted into. It starts at 1
    // to pass over the tool's name and stops before cword, so the word being typed is not counted
    // in n.
    std::string out =
        "    local command=- n=0 i=1 ended= word\n"
        "    library=()\n"
        "    while [ \"$i\" -lt \"$cword\" ]; do\n"
        "        word=${words[i]}\n"
        "        if [ -n \"$ended\" ]; then\n"
        "            n=$((n + 1))\n"
        "        else\n"
        "            case \"$command $word\" in\n"
        "            *' --library='*) library=(--library \"${word#--library=}\") ;;\n";
    // Left out when no option takes a value, since a case arm needs a pattern. The arm steps i
    // once for the value and the end of the loop steps it again, so the value is taken neither for
    // a command nor for an operand.
    if (!valueCases.empty())
        out += "            " + valueCases +
               ")\n"
               "                [ \"$word\" = --library ] && library=(--library \"${words[i + 1]}\")\n"
               "                i=$((i + 1)) ;;\n";
    // The order of the arms matters: options with a value come before the general option arm,
    // which would match them too and leave their value to be counted. A plain word is the command
    // while command is still "-", and an operand after that. Once "--" has been seen, each further
    // word adds to n.
    out +=
        "            *' --') ended=1 ;;\n"
        "            *' -'?*) ;;\n"
        "            '- '*) command=$word ;;\n"
        "            *) n=$((n + 1)) ;;\n"
        "            esac\n"
        "        fi\n"
        "        i=$((i + 1))\n"
        "    done\n";
    return out;
}

// Writes the shell commands that fill COMPREPLY. Words and files use += so that a position with
// both offers both.
std::string bashCandidates(const ToolTable& tool, const Candidates& c) {
    std::string out;
    if (!c.words.empty()) out += "COMPREPLY+=($(compgen -W " + shQuoted(joined(c.words)) + " -- \"$cur\")); ";
    if (c.kind == Kind::Files) out += "compopt -o filenames 2>/dev/null; COMPREPLY+=($(compgen -f -- \"$cur\")); ";
    if (c.kind == Kind::Groups) out += functionName(tool) + "_groups; ";
    // Drops the last "; " because the caller adds its own ending. With nothing to offer it gives
    // ":", the command that does nothing, since "pattern) ; valued=1" would be a syntax error.
    return out.empty() ? ":" : out.substr(0, out.size() - 2);
}

}  // namespace

std::string bashCompletion(const ToolTable& tool, const ToolManual& manual) {
    const std::string fn = functionName(tool);
    std::string out =
        "# bash completion for " + std::string(tool.name) + ": written from its command table when it was built.\n\n";
    // The listing script runs under sh -c, where the word after the script is $0; it therefore
    // sees the tool as typed in $1, followed by --library and its value if they were given. Names
    // are read a line at a time with IFS cleared and read -r, so spaces and backslashes in them
    // survive.
    if (!manual.listGroups.empty())
        out += "# The groups of the library, from the tool itself, that begin with what is typed.\n" + fn +
               "_groups() {\n"
               "    local name\n"
               "    compopt -o filenames 2>/dev/null\n"
               "    while IFS= read -r name; do\n"
               "        [[ $name == \"$cur\"* ]] && COMPREPLY+=(\"$name\")\n"
               "    done < <(sh -c " +
               shQuoted(manual.listGroups) + " sh \"${words[0]}\" \"${library[@]}\" 2>/dev/null)\n}\n\n";
    // Bash may hand over "--format=xml" as the three words "--format", "=" and "xml". The "=" is
    // appended to the word before it and sets glue, which makes the next word join on as well.
    // When the cursor stands past the last word, an empty word is added so that cur exists.
    out += fn +
           "() {\n"
           "    COMPREPLY=()\n"
           "    # bash parts \"--name=value\" at the \"=\": joined again here.\n"
           "    local words=() cword j glue= cur library\n"
           "    for ((j = 0; j <= COMP_CWORD && j < ${#COMP_WORDS[@]}; j++)); do\n"
           "        if [ \"${COMP_WORDS[j]}\" = = ] && [ ${#words[@]} -gt 0 ]; then\n"
           "            words[-1]+==; glue=1\n"
           "        elif [ -n \"$glue\" ]; then\n"
           "            words[-1]+=${COMP_WORDS[j]}; glue=\n"
           "        else\n"
           "            words+=(\"${COMP_WORDS[j]}\")\n"
           "        fi\n"
           "    done\n"
           "    [ \"$COMP_CWORD\" -lt \"${#COMP_WORDS[@]}\" ] || words+=('')\n"
           "    cword=$((${#words[@]} - 1))\n"
           "    cur=${words[cword]}\n";
    // Must come after words and cword are built and before the code below, which reads the
    // command, n, ended and library that it sets.
    out += bashScan(tool);
    // The value of the option before the cursor, or of "--name=" under it.
    out +=
        "    local option=${words[cword - 1]} prefix= valued=\n"
        "    if [ -z \"$ended\" ] && [[ $cur == --*=* ]]; then\n"
        "        option=${cur%%=*}\n"
        "        cur=${cur#*=}\n"
        "        # Without \"=\" among bash's word breaks the value replaces the whole word.\n"
        "        [[ $COMP_WORDBREAKS == *=* ]] || prefix=$option=\n"
        "    fi\n"
        "    case \"$command $option\" in\n";
    // An arm sets valued even when there are no candidates, so a free-form value such as a number
    // ends completion there instead of falling through to options and operands.
    for (const ValueOption& v : valueOptions(tool)) {
        std::string pattern = shQuoted(v.command + " --" + std::string(v.option->name));
        if (v.option->shortName) pattern += "|" + shQuoted(v.command + " -" + v.option->shortName);
        out += "    " + pattern + ") " + bashCandidates(tool, valueCandidates(*v.option)) + "; valued=1 ;;\n";
    }
    // With a match, the prefix is put back on each reply where bash replaces the whole word.
    // Without one, a cur that was cut at "=" gets its name back, so that the option list is
    // compared with the word as typed.
    out +=
        "    esac\n"
        "    if [ -n \"$valued\" ]; then\n"
        "        [ -z \"$prefix\" ] || COMPREPLY=(\"${COMPREPLY[@]/#/$prefix}\")\n"
        "        return\n"
        "    fi\n"
        "    [ \"$option\" = \"${words[cword - 1]}\" ] || cur=$option=$cur\n";
    // Options.
    out +=
        "    if [ -z \"$ended\" ] && [[ $cur == -* ]]; then\n"
        "        case $command in\n"
        "        -) COMPREPLY=($(compgen -W " +
        shQuoted(joined(optionWords(withStandard(tool.globalOptions)))) + " -- \"$cur\")) ;;\n";
    // After a command its own options and the standard ones are offered, but not the global ones,
    // which belong before the command.
    for (const CommandEntry& c : tool.commands)
        out += "        " + shQuoted(c.name) + ") COMPREPLY=($(compgen -W " +
               shQuoted(joined(optionWords(withStandard(c.options)))) + " -- \"$cur\")) ;;\n";
    out +=
        "        esac\n"
        "        return\n"
        "    fi\n";
    // Commands and operands.
    out +=
        "    case \"$command $n\" in\n"
        "    '- 0'|'help 0') COMPREPLY=($(compgen -W " +
        shQuoted(joined(commandNames(tool))) + " -- \"$cur\")) ;;\n";
    // Positions count from 0, as n does: "show | set PATH" in a command named prefs gives the arms
    // 'prefs 0' and 'prefs 1'.
    for (const CommandEntry& c : tool.commands) {
        const Operands operands = operandsOf(c);
        for (std::size_t i = 0; i < operands.positions.size(); ++i)
            out += "    " + shQuoted(std::string(c.name) + " " + std::to_string(i)) + ") " +
                   bashCandidates(tool, operands.positions[i]) + " ;;\n";
        // The open pattern must follow the numbered arms, because case takes the first match. With
        // "GROUP FILE...", 0 and 1 have their own arms and 2 onwards fall to this one, which
        // repeats the files.
        if (operands.lastRepeats)
            out += "    " + shQuoted(std::string(c.name) + " ") + "*) " +
                   bashCandidates(tool, operands.positions.back()) + " ;;\n";
    }
    out += "    esac\n}\n\ncomplete -F " + fn + " " + std::string(tool.name) + "\n";
    return out;
}

namespace {

// Fixed words win over a kind here, as one action is returned. The single space tells _arguments
// that an argument belongs there but has no matches to list.
std::string zshAction(const ToolTable& tool, const Candidates& c) {
    if (!c.words.empty()) return "(" + joined(c.words) + ")";
    if (c.kind == Kind::Files) return "_files";
    if (c.kind == Kind::Groups) return functionName(tool) + "_groups";
    return " ";
}

std::string zshOptionWords(const ToolTable& tool, const std::vector<OptionEntry>& options, std::string_view indent) {
    std::string out;
    for (const OptionEntry& o : options) {
        const std::string description = "[" + zshDescription(o.help) + "]";
        std::string value;
        // The value's name serves as the message zsh shows and its candidates as the action. For
        // -f/--format with value "xml|json" and help "output form", the words are '*-f+[output
        // form]:xml|json:(xml json)' and '*--format=[output form]:xml|json:(xml json)'.
        if (!o.value.empty()) value = ":" + zshDescription(o.value) + ":" + zshAction(tool, valueCandidates(o));
        // --help and --version end the line; any other option may be given again.
        const bool ends = o.name == "help" || o.name == "version";
        // "(- *)" rules out all other options and operands once this one is on the line, while "*"
        // lets an option be repeated.
        const std::string prefix = ends ? "(- *)" : "*";
        // The "+" lets the value follow in the same word or the next; "=" on the long form does
        // the same after an equals sign or as the next word.
        if (o.shortName)
            out += std::string(indent) +
                   shQuoted(prefix + "-" + o.shortName + (o.value.empty() ? "" : "+") + description + value) + " \\\n";
        out += std::string(indent) +
               shQuoted(prefix + "--" + std::string(o.name) + (o.value.empty() ? "" : "=") + description + value) +
               " \\\n";
    }
    return out;
}

}  // namespace

// The "#compdef" line has to stay first in the file, because compinit reads it there to learn
// which command the script completes.
std::string zshCompletion(const ToolTable& tool, const ToolManual& manual) {
    const std::string fn = functionName(tool);
    std::string out = "#compdef " + std::string(tool.name) + "\n# zsh completion for " + std::string(tool.name) +
                      ": written from its command table when it was built.\n\n";
    // Reads the whole line from BUFFER and not from words, which "*::" cuts down to the command
    // and what follows, losing a --library given earlier. (z) splits as the shell does, (Q)
    // removes quotes and (f) splits the output into lines.
    if (!manual.listGroups.empty())
        out += "# The groups of the library, from the tool itself (with the line's --library).\n" + fn +
               "_groups() {\n"
               "    local -a all groups library\n"
               "    local i\n"
               "    all=(${(z)BUFFER})\n"
               "    for ((i = 2; i <= ${#all}; i++)); do\n"
               "        case ${all[i]} in\n"
               "        (--library) library=(--library \"${(Q)all[i + 1]}\") ;;\n"
               "        (--library=*) library=(--library \"${(Q)${all[i]#--library=}}\") ;;\n"
               "        esac\n"
               "    done\n"
               "    groups=(${(f)\"$(sh -c " +
               shQuoted(manual.listGroups) +
               " sh \"${(Q)all[1]}\" $library 2>/dev/null)\"})\n"
               "    compadd -a groups\n"
               "}\n\n";
    out += fn +
           "() {\n"
           "    local curcontext=$curcontext state state_descr line ret=1\n"
           "    typeset -A opt_args\n"
           // Options after the command are the command's: -A stops this level at its name.
           "    _arguments -C -S -A '-*' \\\n";
    out += zshOptionWords(tool, withStandard(tool.globalOptions), "        ");
    // The first operand leads to the command state and the rest to the argument state. The two
    // colons after "*" renumber words, so $words[1] is the command in the code that follows.
    out +=
        "        '1: :->command' \\\n"
        "        '*:: :->argument' && return\n"
        "    case $state in\n"
        "    (command)\n"
        "        local -a commands\n"
        "        commands=(\n";
    for (const CommandEntry& c : tool.commands)
        out += "            " + shQuoted(std::string(c.name) + ":" + oneLine(c.summary)) + "\n";
    out += "            " + shQuoted("help:show a command's help") + "\n";
    out +=
        "        )\n"
        "        _describe -t commands command commands && ret=0 ;;\n"
        "    (argument)\n"
        "        curcontext=${curcontext%:*:*}:" +
        std::string(tool.name) +
        "-$words[1]:\n"
        "        case $words[1] in\n";
    // Each command gets its own _arguments call, in which operands count from 1 and not from 0:
    // the first becomes '1: :(show set)' for fixed words, and a repeating last one '*: :_files'.
    for (const CommandEntry& c : tool.commands) {
        out += "        (" + std::string(c.name) + ")\n            _arguments -S \\\n";
        out += zshOptionWords(tool, withStandard(c.options), "                ");
        const Operands operands = operandsOf(c);
        for (std::size_t i = 0; i < operands.positions.size(); ++i) {
            const bool repeats = operands.lastRepeats && i + 1 == operands.positions.size();
            out += "                " +
                   shQuoted((repeats ? std::string("*") : std::to_string(i + 1)) +
                            ": :" + zshAction(tool, operands.positions[i])) +
                   " \\\n";
        }
        // Closes the chain of continued lines, each of which ends in a backslash; ret turns 0 when
        // this call adds matches.
        out += "                && ret=0 ;;\n";
    }
    out += "        (help) _arguments " + shQuoted("1: :(" + joined(commandNames(tool)) + ")") + " && ret=0 ;;\n";
    // The last line calls the function because zsh autoloads the file under the name in it: the
    // first completion runs the file's body, which defines the function and then has to run it
    // too.
    out +=
        "        esac ;;\n"
        "    esac\n"
        "    return ret\n"
        "}\n\n" +
        fn + " \"$@\"\n";
    return out;
}

namespace {

// value adds -r, which makes an option require an argument. The default is -f, no file names, so a
// value with nothing known about it offers nothing instead of the current directory.
std::string fishArguments(const ToolTable& tool, const Candidates& c, bool value) {
    std::string out = value ? " -r" : "";
    if (c.kind == Kind::Files) return out + " -F" + (c.words.empty() ? "" : " -a " + fishQuoted(joined(c.words)));
    // The parentheses are quoted here so that fish runs the function each time it completes, not
    // once when the script is loaded.
    if (c.kind == Kind::Groups) return out + " -f -a " + fishQuoted("(" + functionName(tool) + "_groups)");
    out += " -f";
    if (!c.words.empty()) out += " -a " + fishQuoted(joined(c.words));
    return out;
}

}  // namespace

std::string fishCompletion(const ToolTable& tool, const ToolManual& manual) {
    const std::string name(tool.name);
    const std::string fn = functionName(tool);
    std::string out = "# fish completion for " + name + ": written from its command table when it was built.\n\n";
    // The same pairs as in bashScan(), but as separate words, since fish's case takes several
    // patterns parted by spaces.
    std::string valuePatterns;
    for (const ValueOption& v : valueOptions(tool)) {
        if (v.option->shortName) valuePatterns += " " + fishQuoted(v.command + " -" + v.option->shortName);
        valuePatterns += " " + fishQuoted(v.command + " --" + std::string(v.option->name));
    }
    // The _state function echoes the command and the operand count and leaves --library in a
    // global variable, cleared at the start of each call. A value is handled one round late: the
    // option sets skip, and the next word is consumed with previous telling whether it belongs to
    // --library.
    out +=
        "# The command before the cursor (- for none) and how many operands it has; the\n"
        "# --library given.\n"
        "function " +
        fn +
        "_state\n"
        "    set -l words (commandline -opc)\n"
        "    set -l command -\n"
        "    set -l n 0\n"
        "    set -l skip 0\n"
        "    set -l ended 0\n"
        "    set -g " +
        fn +
        "_library\n"
        "    for word in $words[2..-1]\n"
        "        if test $skip = 1\n"
        "            set skip 0\n"
        "            test \"$previous\" = --library; and set -g " +
        fn +
        "_library --library $word\n"
        "        else if test $ended = 1\n"
        "            set n (math $n + 1)\n"
        "        else\n"
        "            switch \"$command $word\"\n"
        "                case '* --library=*'\n"
        "                    set -g " +
        fn + "_library --library (string replace -- --library= '' $word)\n";
    if (!valuePatterns.empty())
        out += "                case" + valuePatterns +
               "\n"
               "                    set skip 1\n";
    // An option without a value has an empty arm, which keeps it from being taken as the command
    // or counted. The _at function then splits the echoed pair: for "set 2", position "1+" holds
    // because 2 is at least 1, while position "1" does not.
    out +=
        "                case '* --'\n"
        "                    set ended 1\n"
        "                case '* -?*'\n"
        "                case '- *'\n"
        "                    set command $word\n"
        "                case '*'\n"
        "                    set n (math $n + 1)\n"
        "            end\n"
        "        end\n"
        "        set -f previous $word\n"
        "    end\n"
        "    echo $command $n\n"
        "end\n\n"
        "# Whether the cursor is at COMMAND's operand POSITION (any when none is given; N+ for N\n"
        "# or later).\n"
        "function " +
        fn +
        "_at --argument-names command position\n"
        "    set -l state (string split ' ' -- (" +
        fn +
        "_state))\n"
        "    test \"$state[1]\" = \"$command\"; or return 1\n"
        "    switch \"$position\"\n"
        "        case ''\n"
        "            return 0\n"
        "        case '*+'\n"
        "            test $state[2] -ge (string trim -r -c + -- $position)\n"
        "        case '*'\n"
        "            test $state[2] = $position\n"
        "    end\n"
        "end\n\n";
    // Calls _state just for the global it sets and drops what it prints. The variable is left
    // unquoted so that it expands to two arguments, or to none when no --library was given.
    if (!manual.listGroups.empty())
        out +=
            "# The groups of the library, from the tool itself (with the line's --library).\n"
            "function " +
            fn +
            "_groups\n"
            "    " +
            fn +
            "_state > /dev/null\n"
            "    sh -c " +
            fishQuoted(manual.listGroups) + " sh (commandline -opc)[1] $" + fn +
            "_library 2>/dev/null\n"
            "end\n\n";
    // Turns file names off for the whole tool; positions and values that want files turn them on
    // again with -F.
    out += "complete -c " + name + " -f\n";
    // Appends to out one line per option, guarded by the _at test without a position, so options
    // are offered at any operand count. For a tool named t, the line for --format in list starts
    // with: complete -c t -n '_t_at list'.
    auto options = [&](const std::string& at, const std::vector<OptionEntry>& list) {
        for (const OptionEntry& o : list) {
            out += "complete -c " + name + " -n " + fishQuoted(fn + "_at " + at);
            if (o.shortName) out += std::string(" -s ") + o.shortName;
            out += " -l " + std::string(o.name);
            if (!o.value.empty()) out += fishArguments(tool, valueCandidates(o), true);
            out += " -d " + fishQuoted(oneLine(o.help)) + "\n";
        }
    };
    options("-", withStandard(tool.globalOptions));
    for (const CommandEntry& c : tool.commands)
        out += "complete -c " + name + " -n " + fishQuoted(fn + "_at - 0") + " -a " + fishQuoted(c.name) + " -d " +
               fishQuoted(oneLine(c.summary)) + "\n";
    out += "complete -c " + name + " -n " + fishQuoted(fn + "_at - 0") + " -a help -d " +
           fishQuoted("show a command's help") + "\n";
    out += "complete -c " + name + " -n " + fishQuoted(fn + "_at help 0") + " -a " +
           fishQuoted(joined(commandNames(tool))) + "\n";
    for (const CommandEntry& c : tool.commands) {
        options(std::string(c.name), withStandard(c.options));
        const Operands operands = operandsOf(c);
        for (std::size_t i = 0; i < operands.positions.size(); ++i) {
            const Candidates& at = operands.positions[i];
            // No line is needed for a position with nothing to offer, as the general -f already
            // keeps file names away.
            if (at.kind == Kind::Nothing && at.words.empty()) continue;
            // The "+" makes the last position match its own index and those after it: index 1 is
            // written as "1+" and holds for 1, 2, 3 and so on.
            const bool repeats = operands.lastRepeats && i + 1 == operands.positions.size();
            out += "complete -c " + name + " -n " +
                   fishQuoted(fn + "_at " + std::string(c.name) + " " + std::to_string(i) + (repeats ? "+" : "")) +
                   fishArguments(tool, at, false) + "\n";
        }
    }
    return out;
}

}  // namespace ov::app

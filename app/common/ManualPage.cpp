//===- ManualPage.cpp - a tool's manual pages in roff, from its command table ---*- C++ -*-===//
#include "app/common/ManualPage.h"

#include <cctype>
#include <string_view>

namespace ov::app {

// Renders a tool's command table and manual as roff pages, one for the tool and one for each
// command. manualPages() calls toolPage() and commandPage(), which share heading(), nameSection(),
// blocks() and optionItems(). Text is passed through escaped() before font escapes such as \fB are
// added around it, because escaping afterwards would print those escapes literally. oneLine(),
// which folds a newline and the spaces after it into one space, also serves the zsh and fish
// completion scripts.
std::string oneLine(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n') {
            out += text[i];
            continue;
        }
        while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
        if (!out.empty() && out.back() != ' ') out += ' ';
    }
    return out;
}

namespace {

// Text as roff reads it literally: backslashes and hyphens escaped (a hyphen is an
// ASCII minus in an option name someone copies), no line taken for a request.
std::string escaped(std::string_view text) {
    std::string out;
    bool lineStart = true;
    for (char c : text) {
        // "\&" prints nothing but keeps a leading dot or quote from being read as a request:
        // ".x-y" becomes "\&.x\-y".
        if (lineStart && (c == '.' || c == '\'')) out += "\\&";
        if (c == '\\') out += "\\e";
        else if (c == '-') out += "\\-";
        else out += c;
        // The text itself is taken as starting a line; after that only a newline does.
        lineStart = c == '\n';
    }
    return out;
}

std::string upper(std::string_view text) {
    std::string out(text);
    // The cast to unsigned char is needed because toupper() is undefined for negative values,
    // which a plain char may hold.
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// Paragraphs parted by blank lines; lines indented by four spaces kept as they are.
std::string blocks(std::string_view text) {
    std::string out;
    std::string paragraph;
    std::string literal;
    // At most one of paragraph and literal is filled at a time, since each kind of line flushes
    // the other first, so the output keeps the order of the text. With both empty it writes
    // nothing, and several blank lines act as one.
    auto flush = [&] {
        if (!paragraph.empty()) out += ".PP\n" + escaped(paragraph) + "\n";
        if (!literal.empty()) out += ".PP\n.RS 4\n.nf\n" + escaped(literal) + ".fi\n.RE\n";
        paragraph.clear();
        literal.clear();
    };
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        start = end + 1;
        // Tested before the indent, so a line of four or more spaces and nothing else still ends
        // the block.
        if (line.find_first_not_of(' ') == std::string_view::npos) {
            flush();
        } else if (line.substr(0, 4) == "    ") {
            if (!paragraph.empty()) flush();
            // Each kept line brings its own newline, which puts the closing .fi at the start of a
            // line, where roff looks for requests.
            literal += std::string(line.substr(4)) + "\n";
        } else {
            if (!literal.empty()) flush();
            if (!paragraph.empty()) paragraph += ' ';
            paragraph += line;
        }
    }
    flush();
    return out;
}

// .TP takes the next line as the tag and what follows as its indented text. -f/--format with value
// "xml|json" gives the tag \fB\-f\fR, \fB\-\-format\fR \fIxml|json\fR.
std::string optionItems(const std::vector<OptionEntry>& options) {
    std::string out;
    for (const OptionEntry& o : options) {
        out += ".TP\n";
        if (o.shortName) out += "\\fB\\-" + escaped(std::string(1, o.shortName)) + "\\fR, ";
        out += "\\fB\\-\\-" + escaped(o.name) + "\\fR";
        if (!o.value.empty()) out += " \\fI" + escaped(o.value) + "\\fR";
        // Folded to one line because roff breaks the line at input that begins with a space, as
        // wrapped help texts may.
        out += "\n" + escaped(oneLine(o.help)) + "\n";
    }
    return out;
}

// Upper case is applied after escaping, so the page "my-tool" is headed MY\-TOOL.
std::string heading(const ToolTable& tool, std::string_view page) {
    return ".TH \"" + upper(escaped(page)) + "\" 1 \"\" \"" + escaped(tool.name) + " " + escaped(tool.version) +
           "\" \"User Commands\"\n";
}

// Removes one full stop and lowers the first letter: "Reads property lists." becomes "reads
// property lists". The summary is a view passed by value, so the table's text is untouched.
std::string nameSection(std::string_view page, std::string_view summary) {
    // A whatis line: "ovplist \- reads property lists", as apropos lists it.
    if (!summary.empty() && summary.back() == '.') summary.remove_suffix(1);
    std::string text = oneLine(summary);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return ".SH NAME\n" + escaped(page) + " \\- " + escaped(text) + "\n";
}

// Headings, references and file names take a command page's name from here, so that they agree and
// man finds the page.
std::string pageName(const ToolTable& tool, const CommandEntry& command) {
    return std::string(tool.name) + "-" + std::string(command.name);
}

std::string toolPage(const ToolTable& tool, const ToolManual& manual) {
    std::string out = heading(tool, tool.name) + nameSection(tool.name, tool.summary);
    out += ".SH SYNOPSIS\n\\fB" + escaped(tool.name) + "\\fR [\\fIOPTIONS\\fR] \\fICOMMAND\\fR [\\fIARGS\\fR]\n";
    out += ".SH DESCRIPTION\n" + blocks(tool.summary);
    if (!manual.description.empty()) out += blocks(manual.description);
    if (!tool.footer.empty()) out += blocks(tool.footer);
    out += ".SH COMMANDS\n";
    for (const CommandEntry& c : tool.commands) {
        out += ".TP\n\\fB" + escaped(pageName(tool, c)) + "\\fR(1)\n" + escaped(oneLine(c.summary)) + "\n";
    }
    out += ".TP\n\\fB" + escaped(tool.name) + " help\\fR \\fICOMMAND\\fR\nshow a command's help, as \\fB" +
           escaped(tool.name) + "\\fR \\fICOMMAND\\fR \\fB\\-\\-help\\fR does\n";
    out += ".SH OPTIONS\n" +
           blocks(
               "Global options come before the command, as they do for git; a command also takes those its "
               "page lists after its name. \"--\" ends the options.");
    // A copy, so adding the tool's options leaves the shared list alone. The standard options come
    // first here and last on a command's page.
    std::vector<OptionEntry> globals = standardOptions();
    globals.insert(globals.end(), tool.globalOptions.begin(), tool.globalOptions.end());
    out += optionItems(globals);
    for (const ManualSection& section : manual.sections) {
        out += ".SH " + upper(escaped(section.heading)) + "\n" + blocks(section.text);
        for (const ManualItem& item : section.items)
            out += ".TP\n\\fB" + escaped(item.term) + "\\fR\n" + escaped(oneLine(item.text)) + "\n";
    }
    out += ".SH SEE ALSO\n";
    // Each reference but the last ends in a comma: three commands give two lines with a comma and
    // one without.
    for (std::size_t i = 0; i < tool.commands.size(); ++i)
        out += "\\fB" + escaped(pageName(tool, tool.commands[i])) + "\\fR(1)" +
               (i + 1 < tool.commands.size() ? ",\n" : "\n");
    return out;
}

std::string commandPage(const ToolTable& tool, const ToolManual& manual, const CommandEntry& command) {
    const std::string name = pageName(tool, command);
    std::string out = heading(tool, name) + nameSection(name, command.summary);
    out += ".SH SYNOPSIS\n\\fB" + escaped(tool.name) + " " + escaped(command.name) + "\\fR [\\fIOPTIONS\\fR]";
    if (!command.operands.empty()) out += " " + escaped(command.operands);
    out += "\n.SH DESCRIPTION\n" + blocks(command.description);
    // Adds the sentence just to the page of the command that runs when none is named.
    if (command.name == tool.defaultCommand)
        out += blocks(std::string(tool.name) + " runs " + std::string(command.name) + " when no command is named.");
    std::vector<OptionEntry> options = command.options;
    options.insert(options.end(), standardOptions().begin(), standardOptions().end());
    out += ".SH OPTIONS\n" + optionItems(options);
    // A command without examples gets no heading, and one with several entries gets a section for
    // each.
    for (const CommandExamples& examples : manual.examples)
        if (examples.command == command.name) out += ".SH EXAMPLES\n" + blocks(examples.text);
    out += ".SH SEE ALSO\n\\fB" + escaped(tool.name) + "\\fR(1)\n";
    return out;
}

}  // namespace

// The tool's page comes first, then the commands in table order. "help" has no page of its own
// unless the table lists it; toolPage() describes it.
std::vector<ManualPageFile> manualPages(const ToolTable& tool, const ToolManual& manual) {
    std::vector<ManualPageFile> pages{{std::string(tool.name) + ".1", toolPage(tool, manual)}};
    for (const CommandEntry& c : tool.commands)
        pages.push_back({pageName(tool, c) + ".1", commandPage(tool, manual, c)});
    return pages;
}

}  // namespace ov::app

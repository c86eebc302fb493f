//===- ManualPageTest.cpp - text from the tables reaches roff as plain text ---*- C++ -*-===//
#include "app/common/ManualPage.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using ov::app::CommandEntry;
using ov::app::OptionEntry;
using ov::app::ToolManual;
using ov::app::ToolTable;

// Renders a small made-up tool into manual pages and compares the roff text with what is expected.
// The fixture packs the awkward input into one command: leading dots and quotes, a backslash,
// hyphens, hand-wrapped help and indented lines. Tests fetch a page by its file name through
// pageNamed, optionally with a ToolManual that adds sections and examples to what the table gives.
const ToolTable& fixtureTool() {
    static const ToolTable tool{
        "demo",
        "1.2.3",
        "Does things.",
        {OptionEntry{"library", 0, "PATH", "a library"}},
        {CommandEntry{"run",
                      "run it",
                      "[FILE|-]",
                      0,
                      1,
                      {OptionEntry{"output", 'o', "FILE", "write to FILE,\n                          replaced whole"}},
                      ".dot first, then\na C:\\path with a-hyphen.\n\n'quote first.\n\n"
                      "    demo run --output x\n    .literal dot"}},
        "run",
        "",
    };
    return tool;
}

// Gives an empty string when no page has that name, so a search for expected text then fails. A
// check that text is absent would pass on it, and needs a positive check on the same page beside
// it.
std::string pageNamed(const std::string& name, const ToolManual& manual = {}) {
    for (const ov::app::ManualPageFile& page : ov::app::manualPages(fixtureTool(), manual))
        if (page.name == name) return page.text;
    return "";
}

TEST(ManualPage, ToolAndEachCommandHaveAPage) {
    const auto pages = ov::app::manualPages(fixtureTool(), {});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].name, "demo.1");
    EXPECT_EQ(pages[1].name, "demo-run.1");
    // Hyphens are written as \- in roff, and each backslash is doubled again for C++, so this
    // literal stands for \fBdemo\-run\fR(1).
    EXPECT_NE(pages[0].text.find("\\fBdemo\\-run\\fR(1)"), std::string::npos);
    // The table's summary "Does things." appears here as "does things": its first letter lowered
    // and its full stop dropped.
    EXPECT_NE(pages[0].text.find(".SH NAME\ndemo \\- does things\n"), std::string::npos);
}

// roff takes a line that begins with a dot or a quote as a request. Text from the tables must
// therefore be guarded with \& at such places, or it would vanish or change the layout.
TEST(ManualPage, TextNeverBecomesARequest) {
    const std::string page = pageNamed("demo-run.1");
    struct Case {
        const char* what;
        const char* expected;
    } cases[] = {
        {"lines joined into one paragraph; a leading dot escaped; backslash and hyphen",
         ".PP\n\\&.dot first, then a C:\\epath with a\\-hyphen.\n"},
        {"a leading quote escaped", ".PP\n\\&'quote first.\n"},
        {"indented lines kept as a literal block", ".nf\ndemo run \\-\\-output x\n\\&.literal dot\n.fi\n"},
        {"an option's hand-wrapped help on one line",
         "\\fB\\-o\\fR, \\fB\\-\\-output\\fR \\fIFILE\\fR\nwrite to FILE, replaced whole\n"},
        {"operands in the synopsis", "\\fBdemo run\\fR [\\fIOPTIONS\\fR] [FILE|\\-]\n"},
        {"the default command said so", "demo runs run when no command is named."},
        {"the standard options", "\\fB\\-\\-version\\fR\n"},
    };
    // Looks for each fragment on its own, so the order of the fragments within the page is not
    // checked.
    for (const Case& c : cases) EXPECT_NE(page.find(c.expected), std::string::npos) << c.what << "\n" << page;
    // No line of our text starts with a control character except the requests we wrote.
    std::size_t start = 0;
    while (start < page.size()) {
        const std::size_t end = page.find('\n', start);
        // On a last line without a newline, end is npos and the count is huge, which substr cuts
        // to what is left.
        const std::string line = page.substr(start, end - start);
        if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
            // Requests with an argument are matched by their prefix, the others as whole lines, so
            // a text line such as ".PP x" would still be caught.
            EXPECT_TRUE(line.rfind(".TH ", 0) == 0 || line.rfind(".SH ", 0) == 0 || line == ".PP" || line == ".TP" ||
                        line == ".nf" || line == ".fi" || line == ".RS 4" || line == ".RE")
                << line;
        }
        // Moves past the newline, or to the page's end when there was none, which ends the loop.
        start = end == std::string::npos ? page.size() : end + 1;
    }
}

TEST(ManualPage, ManualSectionsAndExamples) {
    // The examples name two commands, but the fixture has only run, so the text for other must not
    // turn up on run's page.
    const ToolManual manual{"More words.",
                            {{"Exit status", "", {{"0", "fine"}, {"2", "usage\n    error"}}}},
                            {{"run", "Run it:\n\n    demo run"}, {"other", "not shown"}},
                            {}};
    const std::string tool = pageNamed("demo.1", manual);
    // The section's title is put in capitals, and "usage\n    error" is joined into "usage error".
    EXPECT_NE(tool.find(".SH EXIT STATUS\n.TP\n\\fB0\\fR\nfine\n.TP\n\\fB2\\fR\nusage error\n"), std::string::npos)
        << tool;
    EXPECT_NE(tool.find(".PP\nMore words.\n"), std::string::npos);
    const std::string run = pageNamed("demo-run.1", manual);
    // The four spaces that mark the example as literal are taken off, and .RS 4 supplies the
    // indent instead.
    EXPECT_NE(run.find(".SH EXAMPLES\n.PP\nRun it:\n.PP\n.RS 4\n.nf\ndemo run\n.fi\n.RE\n"), std::string::npos) << run;
    EXPECT_EQ(run.find("not shown"), std::string::npos);
}

}  // namespace

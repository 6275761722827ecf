// The commands' help layout (see help_format.h).
#include "help_format.h"

#include <algorithm>
#include <sstream>

namespace zrk::tool {
namespace {

// Full line width of the help; option and subcommand descriptions get what is left after the name
// column.
constexpr std::size_t kWidth = 79;

} // namespace

// A greedy word wrap on single spaces: a word joins the current line if the line, a space and the
// word fit in width, and otherwise starts a new line. With width 5, "ab cd ef" becomes "ab cd" and
// "ef". A word longer than width stands alone, unbroken, and each extra space in a run is kept.
std::string wrapText(const std::string& text, std::size_t width) {
    std::string out;
    std::size_t line = 0;
    for (std::size_t at = 0; at < text.size();) {
        // find gives npos after the last word, and min turns that into the end of the text.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        const std::size_t word = end - at;
        if (line != 0 && line + 1 + word > width) {
            out += '\n';
            line = 0;
        } else if (line != 0) {
            out += ' ';
            ++line;
        }
        out.append(text, at, word);
        line += word;
        // Steps over the space; after the last word this passes the end and ends the loop.
        at = end + 1;
    }
    return out;
}

// The value an option takes; a positional's name says it already, and whether it is
// required shows in the usage line.
std::string HelpFormatter::make_option_opts(const CLI::Option* option) const {
    // A flag takes no value, so nothing follows its name.
    if (!option->nonpositional() || option->get_type_size() == 0) return "";
    // A custom option text is preferred over the type name.
    return " " + (option->get_option_text().empty() ? option->get_type_name() : option->get_option_text());
}

std::string HelpFormatter::make_option_desc(const CLI::Option* option) const {
    std::string text = option->get_description();
    std::string others;
    // The options this one excludes are named in its description, joined by "or".
    for (const CLI::Option* other : option->get_excludes())
        others += (others.empty() ? "" : " or ") + other->get_name();
    if (!others.empty()) text += " (not together with " + others + ")";
    return wrapText(text, kWidth - get_column_width());
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
    const std::string text = app->get_description();
    // An empty description gives no line at all rather than a blank one.
    return text.empty() ? "" : wrapText(text, kWidth) + "\n";
}

std::string HelpFormatter::make_subcommand(const CLI::App* command) const {
    std::stringstream out;
    // The description is wrapped to the width left after the name column, like an option's
    // description.
    CLI::detail::format_help(out, command->get_display_name(true),
                             wrapText(command->get_description(), kWidth - get_column_width()), get_column_width());
    return out.str();
}

std::string HelpFormatter::make_footer(const CLI::App* app) const {
    const std::string text = app->get_footer();
    return text.empty() ? "" : wrapText(text, kWidth) + "\n";
}

} // namespace zrk::tool

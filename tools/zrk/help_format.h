// The commands' help as a terminal shows it: no line past 79 columns, each option's
// value named once, and options that cannot go together said in words.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <string>

namespace zrk::tool {

class HelpFormatter : public CLI::Formatter {
public:
    std::string make_option_opts(const CLI::Option* option) const override;
    std::string make_option_desc(const CLI::Option* option) const override;
    std::string make_description(const CLI::App* app) const override;
    std::string make_subcommand(const CLI::App* command) const override;
    std::string make_footer(const CLI::App* app) const override;
};

// `text` broken at spaces into lines of at most `width` columns, joined by "\n"; a
// word longer than that stands on a line of its own.
std::string wrapText(const std::string& text, std::size_t width);

} // namespace zrk::tool

// zrk: makes self-combining archives (split) and rebuilds, describes, checks and
// repairs them (join, info, verify, repair) on any system. Exit codes: 0 done, 1 failed, 2 usage,
// 130 stopped by Ctrl-C.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>
#include <regex>

#include "archive/volume_sizes.h"
#include "commands.h"
#include "console.h"
#include "error/tql_exception.h"
#include "help_format.h"
#include "interrupt.h"
#include "open_files.h"
#include "recovery_amount.h"
#include "size_parser.h"
#include "tool_support.h"

namespace {

using namespace zrk::tool;

// Adds the three ways of giving a key to one command: a prompt, a password file or a key file.
// `what` ends the prompt's help sentence with how often the password is asked.
void addKeyOptions(CLI::App& command, KeyOptions& key, const char* what) {
    auto* prompt = command.add_flag("--password-prompt", key.prompt,
                                    std::string("Ask for the password ") + what + " (not echoed)");
    auto* file =
        command
            .add_option("--password-file", key.passwordFile,
                        "Read the password from the first line of F: UTF-8 (with or without a byte-order "
                        "mark) or UTF-16 with a byte-order mark is read as text, other bytes as they are")
            ->type_name("F");
    auto* keyFile =
        command.add_option("-k,--key-file", key.keyFile, "Use the contents of KEYFILE as the key")->type_name("KEYFILE");
    prompt->excludes(file, keyFile);
    // With the prompt already excluding the other two, this last pair leaves at most one of the
    // three usable on one command line.
    file->excludes(keyFile);
}

// Appended to the messages in which a word stood where a command was expected.
constexpr const char* kCommandList = "split, join, info, verify or repair";

// CLI11's message in the tool's own words.
std::string usageMessage(const CLI::ParseError& error, const CLI::App& app) {
    const std::string what = error.what();
    const std::string kind = error.get_name();
    std::smatch m;
    // A RequiredError while no command was parsed comes from require_subcommand(1). The first
    // leftover argument picks the message: none at all, an option given before any command, or a
    // word that is no command. For example, "zrk joni x.exe" gives "'joni' is not a command
    // (split, join, info, verify or repair)".
    if (kind == "RequiredError" && app.get_subcommands().empty()) {
        const std::vector<std::string> rest = app.remaining();
        if (rest.empty()) return std::string("no command given (") + kCommandList + ")";
        if (rest.front().rfind('-', 0) == 0) return "unknown option " + rest.front();
        return "'" + rest.front() + "' is not a command (" + kCommandList + ")";
    }
    // The other RequiredErrors name what is missing, so "FILE is required" becomes "FILE is
    // missing".
    if (kind == "RequiredError" && std::regex_match(what, m, std::regex("(\\S+) is required")))
        return m.str(1) + " is missing";
    // A subcommand's ExtrasError carries the subcommand's name as its kind, and lists
    // the arguments last one first.
    if (std::regex_match(what, m, std::regex("The following arguments? (?:was|were) not expected: (?:.* )?(\\S+)"))) {
        // The greedy "(?:.* )?" skips to the last listed argument, which is the first one given.
        // So for "zrk join x.exe y z" the extras are listed as "z y", and "y" is reported.
        const std::string first = m.str(1);
        if (first.rfind('-', 0) == 0) return "unknown option " + first;
        // With no command parsed, a stray word stands where the command should be.
        if (app.get_subcommands().empty()) return "'" + first + "' is not a command (" + kCommandList + ")";
        return "unexpected argument '" + first + "'";
    }
    // From the pattern, "--output: 1 required DIR missing" becomes "--output needs a value (DIR)".
    if (kind == "ArgumentMismatch" && std::regex_match(what, m, std::regex("(\\S+): \\d+ required (\\S+) missing")))
        return m.str(1) + " needs a value (" + m.str(2) + ")";
    // From the pattern, "--size excludes --count" becomes "--size and --count cannot be given
    // together".
    if (kind == "ExcludesError" && std::regex_match(what, m, std::regex("(\\S+) excludes (\\S+)")))
        return m.str(1) + " and " + m.str(2) + " cannot be given together";
    // Any other error, such as the ValidationError thrown after parsing, keeps its own text.
    return what;
}

// An option value that must be one of `choices`, named by `what` in the message.
CLI::Validator oneOf(std::vector<std::string> choices, std::string what) {
    // An empty string accepts the value. The list of choices is only complete when nothing
    // matched, which is the only case that uses it: "--lang fr" gives "'fr' is not a language of
    // the wizard (ja, en)". The empty second argument adds no text to the help.
    return CLI::Validator(
        [choices, what](std::string& text) {
            std::string list;
            for (const std::string& choice : choices) {
                if (choice == text) return std::string();
                list += (list.empty() ? "" : ", ") + choice;
            }
            return "'" + text + "' is not " + what + " (" + list + ")";
        },
        "");
}

// A usage error: what is wrong in one line, then where the help is; exit code 2.
int usageError(CLI::App& app, const CLI::ParseError& error) {
    // The hint names the commands parsed so far, so an error inside split points to "zrk split
    // --help" and that command's own help.
    std::string command = "zrk";
    for (CLI::App* given : app.get_subcommands()) command += " " + given->get_name();
    std::cerr << "zrk: " << usageMessage(error, app) << "\nTry '" << command << " --help' for more information.\n";
    return 2;
}

int run(int argc, char** argv) {
    CLI::App app{"zrk: splits a file into a self-combining Windows program (<name>.exe) and volumes "
                 "(<name>.NNN.zrd), and rebuilds, describes or checks such archives.",
                 "zrk"};
    // Given before the commands are added: each takes its parent's.
    app.formatter(std::make_shared<HelpFormatter>());
    // ZRK_VERSION is pasted beside the literal, so it has to expand to a string literal.
    app.set_version_flag("--version", "zrk " ZRK_VERSION);
    // Exactly one command: none is a RequiredError, which usageMessage turns into its own wording.
    app.require_subcommand(1);
    // CLI11 on Windows would take "/path" for a /option; paths come first here.
    app.allow_windows_style_options(false);

    SplitRequest split;
    std::string sizeText;
    std::string named;
    // Builds "name (medium, bytes)" for each named size, joined by commas, for the -s help text.
    for (const zrk::NamedVolumeSize& size : zrk::namedVolumeSizes())
        named += (named.empty() ? "" : ", ") + std::string(size.name) + " (" + std::string(size.medium) +
                 ", " + zrk::groupedNumber(size.bytes) + ")";
    CLI::App* splitCommand = app.add_subcommand("split", "Cut FILE into <name>.exe and its volumes");
    splitCommand->add_option("FILE", split.input, "The file to split")->required();
    auto* size =
        splitCommand
            ->add_option(
                "-s,--size", sizeText,
                "The largest size of a volume file, its records included. Units: k, M, G, T are powers of "
                "1000 (700M = 700,000,000); KiB, MiB, GiB, TiB are powers of 1024 (1GiB = 1,073,741,824); a "
                "bare number is bytes. Fractions allowed with a unit (4.7G). Or a medium's name: " +
                    named)
            ->type_name("SIZE")
            ->check(CLI::Validator(
                [](std::string& text) {
                    // This only checks the text. The value is parsed again after parsing succeeds,
                    // where its dereference relies on this check having passed.
                    return parseSize(text) ? std::string()
                                           : "'" + text + "' is not a size (e.g. 700M, 4.7G, 1GiB, dvd)";
                },
                ""));
    auto* count = splitCommand->add_option("-n,--count", split.volumeCount, "Number of volumes")
                      ->type_name("COUNT")
                      ->check(CLI::Validator(
                          [](std::string& text) {
                              // The limit of seven digits keeps stoul from overflowing or
                              // throwing. Empty or non-digit text becomes 0, which the range test
                              // rejects.
                              const bool digits = !text.empty() && text.size() <= 7 &&
                                                  text.find_first_not_of("0123456789") == std::string::npos;
                              const unsigned long value = digits ? std::stoul(text) : 0;
                              return value >= 1 && value <= kMostVolumes
                                         ? std::string()
                                         : "'" + text + "' is not a number of volumes from 1 to 999,999";
                          },
                          ""));
    // This only forbids giving both; needing at least one is checked after parsing.
    size->excludes(count);
    splitCommand->add_option("-o,--output", split.outputFolder, "Folder for the archive (default: the file's folder)")
        ->type_name("DIR");
    // The prompt asks twice at a terminal, presumably to confirm the new password.
    addKeyOptions(*splitCommand, split.key, "twice at a terminal, once from a pipe");
    auto* stub = splitCommand
                     ->add_option("--stub", split.stub,
                                  "The combining program (default: zrkcombine.exe, or x64/zrkcombine.exe with --arch "
                                  "x64, beside zrk, in ../share/zrk from zrk's folder, or in the build tree)")
                     ->type_name("PATH");
    // --arch only picks the default combining program, so it is excluded once --stub names the
    // program itself.
    std::string arch = "x86";
    splitCommand
        ->add_option("--arch", arch,
                     "The combining program the archive's .exe is made of: x86 (the 32-bit one) or x64; both "
                     "combine the same archives (default: x86)")
        ->type_name("ARCH")
        ->check(oneOf({"x86", "x64"}, "an architecture of the combining program"))
        ->excludes(stub);
    std::string lang = "ja";
    splitCommand->add_option("--lang", lang, "Language of the combine wizard (default: ja)")
        ->type_name("LANG")
        ->check(oneOf({"ja", "en"}, "a language of the wizard"));
    splitCommand->add_flag("--show-password", split.showPassword,
                           "Let the combine wizard show the password as it is typed (default: hidden)");
    // Kept as text here and turned into split.recovery only after parsing.
    std::string recoveryText;
    splitCommand
        ->add_option("--recovery", recoveryText,
                     "Also write N recovery files (<name>.NNN.zrr), or with P% enough for P percent of the "
                     "volumes (rounded up): with N of them, any N missing or damaged volume files can be "
                     "rebuilt by repair, without the key")
        ->type_name("N|P%")
        ->check(CLI::Validator(
            [](std::string& text) {
                return parseRecovery(text) ? std::string()
                                           : "'" + text + "' is not a number of recovery files (1 to 65,535) or a "
                                                          "percentage (1% to 100%)";
            },
            ""));
    splitCommand->add_flag("--force", split.force,
                           "Replace existing archive files, and make more than 10,000 volumes");

    JoinRequest join;
    CLI::App* joinCommand = app.add_subcommand("join", "Rebuild the original file from EXE and its volumes");
    joinCommand->add_option("EXE", join.executable, "The archive's <name>.exe")->required();
    joinCommand->add_option("-o,--output", join.outputFolder, "Folder for the rebuilt file (default: EXE's folder)")
        ->type_name("DIR");
    addKeyOptions(*joinCommand, join.key, "once");
    joinCommand->add_flag("--force", join.force, "Replace an existing file of the same name");

    // info and verify share a request type but fill separate objects, so only the parsed command's
    // fields are set.
    InspectRequest info;
    CLI::App* infoCommand = app.add_subcommand("info", "Show what an archive holds and which volumes are present");
    infoCommand->add_option("ARCHIVE", info.path, "The archive's <name>.exe or one of its volumes")->required();
    addKeyOptions(*infoCommand, info.key, "once");

    InspectRequest verify;
    CLI::App* verifyCommand =
        app.add_subcommand("verify", "Check that every volume is present and intact, writing nothing");
    verifyCommand->add_option("ARCHIVE", verify.path, "The archive's <name>.exe or one of its volumes")->required();
    addKeyOptions(*verifyCommand, verify.key, "once");

    // repair gets no key options: the recovery files rebuild volumes without the key.
    RepairRequest repair;
    CLI::App* repairCommand = app.add_subcommand(
        "repair", "Rebuild the missing and damaged volume files of EXE from its recovery files (no key needed)");
    repairCommand->add_option("EXE", repair.executable, "The archive's <name>.exe")->required();
    repairCommand
        ->add_option("-o,--output", repair.outputFolder,
                     "Folder for the rebuilt volume files (default: EXE's folder, where they replace the damaged "
                     "ones)")
        ->type_name("DIR");

    // Every command gets the same footer, and each one also refuses /option forms, as the app
    // itself does.
    for (CLI::App* command : {splitCommand, joinCommand, infoCommand, verifyCommand, repairCommand})
        command->allow_windows_style_options(false)->footer(
            "Passwords are never taken on the command line. Ctrl-C stops the work after the block in hand "
            "and removes what it had half written: a join's .part file (an existing file of the "
            "target's name stays as it was), a split's temporary files (an existing archive of the same "
            "name stays as it was), a repair's temporary files (the damaged volumes stay as they were). Exit codes: 0 done, 1 failed, 2 usage, 130 interrupted.");

    try {
        app.parse(argc, argv);
        // No option rule states "one of -s or -n is needed", so it is checked here. It is thrown
        // as a ParseError so it takes the same exit-2 path as CLI11's own errors.
        if (splitCommand->parsed() && sizeText.empty() && split.volumeCount == 0)
            throw CLI::ValidationError("split needs -s SIZE or -n COUNT");
    } catch (const CLI::ParseError& e) {
        // --help and --version arrive as ParseErrors with exit code 0; app.exit prints them and
        // returns 0.
        if (e.get_exit_code() == 0) return app.exit(e);
        return usageError(app, e);
    }

    // Set up only after the command line has been accepted, so help and usage errors never reach
    // them, but before any command's work starts.
    installInterruptHandler();
    allowMostOpenFiles();
    try {
        if (splitCommand->parsed()) {
            // The -s validator already accepted this text, so parseSize returns a value here.
            if (!sizeText.empty()) split.volumeSize = *parseSize(sizeText);
            if (!recoveryText.empty()) split.recovery = parseRecovery(recoveryText);
            // The validators allow only "ja"/"en" and "x86"/"x64", so any other value means the
            // default.
            split.english = lang == "en";
            split.arch = arch == "x64" ? StubArch::X64 : StubArch::X86;
            return runSplit(split);
        }
        if (joinCommand->parsed()) return runJoin(join);
        if (infoCommand->parsed()) return runInfo(info);
        if (repairCommand->parsed()) return runRepair(repair);
        // One command was required and the other four were ruled out, so this is verify.
        return runVerify(verify);
    } catch (const Interrupted& e) {
        // Flushing standard output first keeps lines already printed ahead of the error when both
        // streams share one terminal.
        std::cout.flush();
        std::cerr << "zrk: " << e.what() << "\n";
        return kInterruptedExit;
    } catch (const ToolError& e) {
        std::cout.flush();
        std::cerr << "zrk: " << e.what() << "\n";
        return 1;
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "zrk: " << e.what() << "\n";
        return 1;
    } catch (const zrk::TqlException& e) {
        // The library's own failures (a failed seek in a copy loop) carry their text.
        std::cout.flush();
        // An empty library message gets a general text, so the line never ends at "zrk: ".
        std::cerr << "zrk: " << (e.message().empty() ? "a read or write failed" : e.message()) << "\n";
        return 1;
    }
}

} // namespace

// Arguments are read again as UTF-8. The pointers point into `args`, which outlives run(). The
// array ends with nullptr like argv, and the count comes from what utf8Arguments returned.
int main(int argc, char** argv) {
    prepareConsole();
    std::vector<std::string> args = utf8Arguments(argc, argv);
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    return run(int(args.size()), pointers.data());
}

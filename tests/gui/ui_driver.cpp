// ui_driver: runs the self-combining program under test, walks its wizard by clicking
// buttons by identifier, types into its edits, answers its message boxes, and prints
// one line per page seen, per message box and for the exit code. See README.md.
#include "driver_support.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>
#include <vector>

namespace {

using namespace driver;

const wchar_t kTitle[] = L"ZRK RivuVovevare";

struct Options {
    std::string program, password, keyFile, output, cancelAt, closeAt, screenshots, arguments;
    std::deque<std::string> answers;
    std::deque<std::string> backAt;  // pages to go back from, in order
    bool passwordGiven = false;
    bool keyboard = false;
    bool timings = false;
    bool triedKey = false;
    bool triedStart = false;
    int timeoutSeconds = 120;
};

struct Page {
    const char* name;
    int marker;  // a control only this page has
    int cancel;
    int back;
};
const Page kPages[] = {{"intro", 4, 5, 0},     {"decryption", 21, 22, 20}, {"output-folder", 9, 10, 8},
                       {"ready", 12, 13, 11},  {"combining", 16, 16, 0},   {"finished", 18, 18, 0}};

// What --keyboard does on a page instead of clicking: Enter presses the default button.
void actByKeys(HWND wizard, const std::string& name, Options& options) {
    if (!bringToFront(wizard)) return;
    if (name == "decryption") {
        if (!options.keyFile.empty() || !options.passwordGiven) {
            // Back from the field to the checked radio; the arrow moves the choice.
            press(VK_TAB, true);
            press(VK_DOWN);
            if (tabTo(wizard, 26)) typeInto(wizard, 26, "key file", options.keyFile);
        } else if (tabTo(wizard, 25)) {
            typeInto(wizard, 25, "password", options.password);
        }
        options.triedKey = true;
    }
    if (name == "output-folder" && !options.output.empty() && tabTo(wizard, 7))
        typeInto(wizard, 7, "output", options.output);
    press(VK_RETURN);
}

// What the driver does on a page it sees for the first time.
void act(HWND wizard, const Page& page, Options& options) {
    const std::string name = page.name;
    if (name == options.closeAt) {
        PostMessageW(wizard, WM_CLOSE, 0, 0);
        return;
    }
    if (!options.backAt.empty() && name == options.backAt.front() && page.back) {
        options.backAt.pop_front();
        // A folder typed before going back, to see whether the next visit keeps it.
        if (name == "output-folder" && !options.output.empty()) type(wizard, 7, options.output);
        click(wizard, page.back);
        return;
    }
    if (name == options.cancelAt || (name == "decryption" && options.triedKey) ||
        (name == "output-folder" && options.triedStart)) {
        // A key is tried once; the page coming back means it was refused. The same for
        // the start: the folder page after it means the start was declined.
        click(wizard, page.cancel);
        return;
    }
    if (name == "combining") return;  // it moves on by itself
    if (options.keyboard) {
        actByKeys(wizard, name, options);
        return;
    }
    if (name == "intro") click(wizard, 4);
    if (name == "decryption") {
        if (!options.keyFile.empty() || !options.passwordGiven) {
            click(wizard, 24);
            type(wizard, 26, options.keyFile);
        } else {
            click(wizard, 23);
            type(wizard, 25, options.password);
        }
        click(wizard, 21);
        options.triedKey = true;
    }
    if (name == "output-folder") {
        if (!options.output.empty()) type(wizard, 7, options.output);
        click(wizard, 9);
    }
    if (name == "ready") {
        click(wizard, 12);
        options.triedStart = true;
    }
    if (name == "finished") click(wizard, 18);
}

int run(Options& options) {
    std::wstring commandLine = L"\"" + wide(options.program) + L"\"";
    if (!options.arguments.empty()) commandLine += L" " + wide(options.arguments);
    PROCESS_INFORMATION process{};
    if (!startProgram(commandLine, process)) return 2;
    const DWORD deadline = GetTickCount() + DWORD(options.timeoutSeconds) * 1000;
    HWND seenMarker = nullptr;
    DWORD seenAt = 0;
    DWORD actedAt = GetTickCount();  // when the driver last moved the wizard on
    bool sawWindow = false, closedStuck = false;
    DWORD answeredAt = 0;
    int shot = 0;
    while (WaitForSingleObject(process.hProcess, 20) == WAIT_TIMEOUT) {
        if (GetTickCount() > deadline) {
            say("timeout");
            TerminateProcess(process.hProcess, 99);
            return 3;
        }
        const Found found = findWindows(process.dwProcessId, kTitle);
        if (found.box) {
            answerBox(found.box, options.answers);
            seenAt = answeredAt = GetTickCount();
            continue;
        }
        if (!found.wizard) continue;
        sawWindow = true;
        for (const Page& page : kPages) {
            HWND marker = GetDlgItem(found.wizard, page.marker);
            if (!marker) continue;
            if (marker != seenMarker) {
                seenMarker = marker;
                seenAt = GetTickCount();
                const bool combining = std::strcmp(page.name, "combining") == 0;
                if (options.timings)
                    say(std::string("timing ") + page.name + " " + std::to_string(seenAt - actedAt) + " ms");
                // Let the page paint before it is captured or left; when timing, the
                // combining page is not waited on, so that the end of a short combine
                // is seen when it comes.
                if (!(options.timings && combining)) Sleep(300);
                std::string line = std::string("page ") + page.name;
                if (std::strcmp(page.name, "output-folder") == 0)
                    line += ": " + oneLine(windowText(GetDlgItem(found.wizard, 7)));
                say(line);
                say(std::string("texts ") + page.name + ": " + pageTexts(found.wizard));
                if (options.keyboard)
                    say(std::string("focus ") + page.name + ": " + std::to_string(focusedId(found.wizard)));
                if (!options.screenshots.empty()) {
                    char file[32];
                    std::snprintf(file, sizeof file, "%02d-", ++shot);
                    screenshot(found.wizard, options.screenshots + "\\" + file + page.name + ".bmp");
                }
                act(found.wizard, page, options);
                if (!combining) actedAt = GetTickCount();
            } else if (std::strcmp(page.name, "combining") != 0 && !closedStuck &&
                       GetTickCount() - seenAt > 4000) {
                // The page did not move on after its action: say so, then close.
                say(std::string("stayed ") + page.name);
                closedStuck = true;
                PostMessageW(found.wizard, WM_CLOSE, 0, 0);
            }
            break;
        }
    }
    if (!sawWindow) say("no window");
    const DWORD code = finishProgram(process);
    if (options.timings && answeredAt) say("timing exit " + std::to_string(GetTickCount() - answeredAt) + " ms");
    say("exit " + std::to_string(code));
    return 0;
}

int usage() {
    say("usage: ui_driver run PROGRAM [--password P | --password-file F | --key-file K] [--output DIR] [--answer yes|no[,..]]"
        " [--cancel-at PAGE] [--close-at PAGE] [--back-at PAGE[,..]] [--screenshot-dir DIR] [--args TEXT] [--timeout SECONDS]"
        " [--timings] [--keyboard]");
    return 2;
}

} // namespace

// The arguments as UTF-16, so that a password or folder in any script arrives whole;
// the narrow ones hold only what the ANSI code page can.
int wmain(int argc, wchar_t** wideArgv) {
    std::vector<std::string> argv;
    for (int i = 0; i < argc; ++i) argv.push_back(utf8(wideArgv[i]));
    if (argc < 3 || argv[1] != "run") return usage();
    Options options;
    options.program = argv[2];
    for (int i = 3; i < argc; i += 2) {
        const std::string flag = argv[i];
        if (flag == "--timings" || flag == "--keyboard") {
            (flag == "--timings" ? options.timings : options.keyboard) = true;
            --i;
            continue;
        }
        if (i + 1 >= argc) return usage();
        const std::string key = argv[i], value = argv[i + 1];
        if (key == "--password") options.password = value, options.passwordGiven = true;
        else if (key == "--password-file") {
            if (!readFirstLine(value, options.password)) {
                say("cannot read " + value);
                return 2;
            }
            options.passwordGiven = true;
        }
        else if (key == "--key-file") options.keyFile = value;
        else if (key == "--output") options.output = value;
        else if (key == "--cancel-at") options.cancelAt = value;
        else if (key == "--close-at") options.closeAt = value;
        else if (key == "--back-at") options.backAt = list(value);
        else if (key == "--screenshot-dir") options.screenshots = value;
        else if (key == "--args") options.arguments = value;
        else if (key == "--timeout") options.timeoutSeconds = std::atoi(value.c_str());
        else if (key == "--answer") options.answers = list(value);
        else return usage();
    }
    return run(options);
}

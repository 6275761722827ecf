// What both UI drivers share: texts of another process's windows, clicks and typing,
// key events through the system's input queue, screenshots and message boxes.
#pragma once

#include "platform/windows_api.h"

#include <deque>
#include <string>
#include <vector>

namespace driver {

std::wstring wide(const std::string& text);
std::string utf8(const std::wstring& text);
// WM_GETTEXT, not GetWindowText: the latter does not ask controls of another process.
std::wstring windowText(HWND window);
// Line breaks shown as "\n" so each box stays on one output line.
std::string oneLine(const std::wstring& text);
// One line of the driver's output, flushed at once.
void say(const std::string& line);

// Starts the program of `commandLine` (its path quoted, then the arguments); says so and
// returns false when it cannot.
bool startProgram(std::wstring commandLine, PROCESS_INFORMATION& process);
// The exit code of the program, which has ended; its handles are closed.
DWORD finishProgram(PROCESS_INFORMATION& process);

// The visible top-level windows of a process: the one of `title`, and a message box.
struct Found {
    DWORD process;
    std::wstring title;
    HWND wizard = nullptr;
    HWND box = nullptr;
};
Found findWindows(DWORD process, const std::wstring& title);

// Every visible text of the page (labels, buttons, edits), in creation order.
std::string pageTexts(HWND wizard);
void click(HWND parent, int id);
void type(HWND parent, int id, const std::string& text);

// A key pressed and let go, with Shift held when asked.
void press(WORD key, bool shift = false);
// Each UTF-16 unit as the key of that character, as keyboards and input methods
// deliver text the keyboard layout has no key for.
void typeKeys(const std::string& text);
// The identifier of the window's control that has the keyboard focus, 0 for none.
int focusedId(HWND wizard);
// Keys reach only the foreground window.
bool bringToFront(HWND wizard);
// Tab until the control has the focus; false when a round of the page never reaches it.
bool tabTo(HWND wizard, int id);
// Types into the focused field and reports what it then holds.
void typeInto(HWND wizard, int id, const char* field, const std::string& text);

// The window's client area as it is on the screen, as a 24-bit BMP file.
void screenshot(HWND window, const std::string& path);
// Prints the box, answers a yes/no question with the next of `answers` (yes when none
// is left) and confirms any other box.
void answerBox(HWND box, std::deque<std::string>& answers);

// The first line of a file, without its line end, as zrk reads a password file.
bool readFirstLine(const std::string& path, std::string& line);
// "a,b,c" as its items.
std::deque<std::string> list(const std::string& value);

} // namespace driver

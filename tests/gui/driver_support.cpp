// What both UI drivers share: texts of another process's windows, clicks and typing,
// key events through the system's input queue, screenshots and message boxes.
#include "driver_support.h"

#include <cstdio>
#include <cstring>

namespace driver {

std::wstring wide(const std::string& text) {
    std::wstring out(text.size() + 1, L'\0');
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), int(out.size()));
    out.resize(n > 0 ? size_t(n) : 0);
    return out;
}

std::string utf8(const std::wstring& text) {
    if (text.empty()) return {};
    const int n =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// WM_GETTEXT, not GetWindowText: the latter does not ask controls of another process.
std::wstring windowText(HWND window) {
    wchar_t buffer[4096] = {};
    DWORD_PTR result = 0;
    if (window)
        SendMessageTimeoutW(window, WM_GETTEXT, 4096, LPARAM(buffer), SMTO_ABORTIFHUNG, 2000, &result);
    return buffer;
}

// Line breaks shown as "\n" so each box stays on one output line.
std::string oneLine(const std::wstring& text) {
    std::string out;
    for (char c : utf8(text)) {
        if (c == '\n')
            out += "\\n";
        else if (c != '\r')
            out += c;
    }
    return out;
}

void say(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

namespace {

BOOL CALLBACK visit(HWND window, LPARAM parameter) {
    Found& found = *reinterpret_cast<Found*>(parameter);
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process != found.process || !IsWindowVisible(window)) return TRUE;
    wchar_t cls[64] = {};
    GetClassNameW(window, cls, 64);
    if (std::wcscmp(cls, L"#32770") == 0)
        found.box = window;
    else if (windowText(window) == found.title)
        found.wizard = window;
    return TRUE;
}

BOOL CALLBACK collectText(HWND control, LPARAM parameter) {
    auto& texts = *reinterpret_cast<std::vector<std::string>*>(parameter);
    if (!IsWindowVisible(control)) return TRUE;
    const std::string text = oneLine(windowText(control));
    if (!text.empty()) texts.push_back(text);
    return TRUE;
}

void sendKeys(std::vector<INPUT>& keys) {
    if (!keys.empty()) SendInput(UINT(keys.size()), keys.data(), sizeof(INPUT));
    keys.clear();
    Sleep(150);  // the program handles them on its own thread
}

INPUT keyEvent(WORD key, WORD character, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = key;
    input.ki.wScan = character;
    input.ki.dwFlags = flags;
    return input;
}

} // namespace

bool startProgram(std::wstring commandLine, PROCESS_INFORMATION& process) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                       &process))
        return true;
    say("cannot start " + utf8(commandLine));
    return false;
}

DWORD finishProgram(PROCESS_INFORMATION& process) {
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

Found findWindows(DWORD process, const std::wstring& title) {
    Found found{process, title};
    EnumWindows(visit, LPARAM(&found));
    return found;
}

// Every visible text of the page (labels, buttons, edits), in creation order.
std::string pageTexts(HWND wizard) {
    std::vector<std::string> texts;
    EnumChildWindows(wizard, collectText, LPARAM(&texts));
    std::string line;
    for (const std::string& text : texts) line += (line.empty() ? "" : " | ") + text;
    return line;
}

void click(HWND parent, int id) {
    if (HWND button = GetDlgItem(parent, id)) PostMessageW(button, BM_CLICK, 0, 0);
}

void type(HWND parent, int id, const std::string& text) {
    if (HWND edit = GetDlgItem(parent, id)) SendMessageW(edit, WM_SETTEXT, 0, LPARAM(wide(text).c_str()));
}

// A key pressed and let go, with Shift held when asked.
void press(WORD key, bool shift) {
    std::vector<INPUT> keys;
    if (shift) keys.push_back(keyEvent(VK_SHIFT, 0, 0));
    keys.push_back(keyEvent(key, 0, 0));
    keys.push_back(keyEvent(key, 0, KEYEVENTF_KEYUP));
    if (shift) keys.push_back(keyEvent(VK_SHIFT, 0, KEYEVENTF_KEYUP));
    sendKeys(keys);
}

// Each UTF-16 unit as the key of that character, as keyboards and input methods
// deliver text the keyboard layout has no key for.
void typeKeys(const std::string& text) {
    std::vector<INPUT> keys;
    for (wchar_t c : wide(text)) {
        keys.push_back(keyEvent(0, WORD(c), KEYEVENTF_UNICODE));
        keys.push_back(keyEvent(0, WORD(c), KEYEVENTF_UNICODE | KEYEVENTF_KEYUP));
    }
    sendKeys(keys);
}

// The identifier of the wizard's control that has the keyboard focus, 0 for none.
int focusedId(HWND wizard) {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(wizard, nullptr), &info) || !info.hwndFocus ||
        GetParent(info.hwndFocus) != wizard)
        return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

// Keys reach only the foreground window.
bool bringToFront(HWND wizard) {
    for (int i = 0; i < 100; ++i) {
        if (GetForegroundWindow() == wizard) return true;
        SetForegroundWindow(wizard);
        Sleep(20);
    }
    say("not in the foreground");
    return false;
}

// Tab until the control has the focus; false when a round of the page never reaches it.
bool tabTo(HWND wizard, int id) {
    for (int i = 0; i < 12 && focusedId(wizard) != id; ++i) press(VK_TAB);
    if (focusedId(wizard) == id) return true;
    say("Tab does not reach " + std::to_string(id));
    return false;
}

// Types into the focused field and reports what it then holds.
void typeInto(HWND wizard, int id, const char* field, const std::string& text) {
    typeKeys(text);
    const std::wstring expected = wide(text);
    HWND edit = GetDlgItem(wizard, id);
    for (int i = 0; i < 100 && windowText(edit) != expected; ++i) Sleep(20);
    say(std::string("typed ") + field + ": " + oneLine(windowText(edit)));
}

// The window's client area as it is on the screen, as a 24-bit BMP file. The client
// area only: without a window manager on the display the frame is not drawn.
void screenshot(HWND window, const std::string& path) {
    RECT r{};
    GetClientRect(window, &r);
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    OffsetRect(&r, origin.x, origin.y);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0) return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, w, h);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
    SelectObject(memory, old);
    BITMAPINFOHEADER info{};
    info.biSize = sizeof info;
    info.biWidth = w;
    info.biHeight = h;
    info.biPlanes = 1;
    info.biBitCount = 24;
    const DWORD stride = DWORD((w * 3 + 3) & ~3);
    std::vector<unsigned char> pixels(size_t(stride) * size_t(h));
    GetDIBits(memory, bitmap, 0, UINT(h), pixels.data(), reinterpret_cast<BITMAPINFO*>(&info),
              DIB_RGB_COLORS);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info;
    file.bfSize = file.bfOffBits + DWORD(pixels.size());
    if (FILE* out = _wfopen(wide(path).c_str(), L"wb")) {
        std::fwrite(&file, sizeof file, 1, out);
        std::fwrite(&info, sizeof info, 1, out);
        std::fwrite(pixels.data(), 1, pixels.size(), out);
        std::fclose(out);
    }
}

void answerBox(HWND box, std::deque<std::string>& answers) {
    say("box " + oneLine(windowText(box)) + ": " + oneLine(windowText(GetDlgItem(box, 0xFFFF))));
    if (GetDlgItem(box, IDYES)) {
        std::string answer = "yes";
        if (!answers.empty()) {
            answer = answers.front();
            answers.pop_front();
        }
        say("answer " + answer);
        click(box, answer == "yes" ? IDYES : IDNO);
    } else {
        click(box, GetDlgItem(box, IDOK) ? IDOK : IDCANCEL);
    }
    for (int i = 0; i < 500 && IsWindow(box) && IsWindowVisible(box); ++i) Sleep(10);
}

// The first line of a file, without its line end, as zrk reads a password file.
bool readFirstLine(const std::string& path, std::string& line) {
    FILE* in = _wfopen(wide(path).c_str(), L"rb");
    if (!in) return false;
    line.clear();
    for (int c; (c = std::fgetc(in)) != EOF && c != '\n';) line += char(c);
    std::fclose(in);
    if (line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

std::deque<std::string> list(const std::string& value) {
    std::deque<std::string> items;
    size_t start = 0;
    while (start <= value.size()) {
        const size_t comma = value.find(',', start);
        items.push_back(value.substr(start, comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return items;
}

} // namespace driver

// Control helpers and the wizard font, through the wide calls when the system has them.
#include "window/controls.h"

#include "platform/handle_traits_win32.h"
#include "text/ansi_win32.h"
#include "text/call_wrappers_win32.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"

#include <algorithm>
#include <vector>

namespace zrk {

HWND createControl(HFONT font, DWORD extendedStyle, std::string_view className, std::string_view text,
                   DWORD style, int x, int y, int width, int height, HWND parent, int identifier) {
    // The instance comes from the parent's window data, so callers need not pass one.
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    // For a child window the menu argument carries the control's identifier, which GetDlgItem
    // later finds it by.
    const HWND control = createWindowEx(extendedStyle, className, text, style, x, y, width, height, parent,
                                        reinterpret_cast<HMENU>(intptr_t(identifier)), instance, nullptr);
    // The font is applied only when creation succeeded, and TRUE redraws the control in it at
    // once; a null return tells the caller creation failed.
    if (control) SendMessageA(control, WM_SETFONT, WPARAM(font), TRUE);
    return control;
}

void etchedFrame(HWND parent, int x, int y, int width, int height) {
    const auto instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(parent, GWLP_HINSTANCE));
    const DWORD white = WS_CHILD | WS_VISIBLE | SS_WHITEFRAME;
    const DWORD grey = WS_CHILD | WS_VISIBLE | SS_GRAYFRAME;
    // A white frame one pixel larger and one shifted a pixel down and right, with the grey one at
    // (x, y), put a light edge beside each grey line.
    CreateWindowExA(0, "STATIC", "", white, x, y, width + 1, height + 1, parent, nullptr, instance, nullptr);
    CreateWindowExA(0, "STATIC", "", white, x + 1, y + 1, width, height, parent, nullptr, instance, nullptr);
    CreateWindowExA(0, "STATIC", "", grey, x, y, width, height, parent, nullptr, instance, nullptr);
}

void clearPage(HWND parent) {
    // Each turn destroys the child now on top, and with it that child's own children, until
    // GetTopWindow finds none.
    while (const HWND child = GetTopWindow(parent))
        if (!DestroyWindow(child)) break;  // a child that refuses must not hang the page change
}

ButtonSize measureButtons(HDC dc, const MessageTable& messages) {
    LONG widest = 0, tallest = 0;
    for (MessageText index : {kTextBack, kTextNext, kTextFinish, kTextCancel}) {
        SIZE size{};
        textExtent(dc, messages[index], &size);
        widest = std::max(widest, size.cx);
        tallest = std::max(tallest, size.cy);
    }
    // Example: a widest text of 40 and a tallest of 16 pixels give buttons 72 by 28, with one text
    // height of margin on each side and 7/4 of the text height.
    return ButtonSize{int32_t(widest + 2 * tallest), int32_t(tallest * 7 / 4)};
}

void updateKeyChoice(HWND parent) {
    // Only a full check counts; any other state of a radio leaves its controls disabled.
    const bool password = SendDlgItemMessageA(parent, 23, BM_GETCHECK, 0, 0) == BST_CHECKED;
    const bool keyFile = SendDlgItemMessageA(parent, 24, BM_GETCHECK, 0, 0) == BST_CHECKED;
    EnableWindow(GetDlgItem(parent, 25), password);
    EnableWindow(GetDlgItem(parent, 26), keyFile);
    EnableWindow(GetDlgItem(parent, 27), keyFile);
}

void setItemText(HWND window, int identifier, std::string_view text) {
    if (hasWideCalls())
        wideCalls().SetDlgItemTextW(window, identifier, wideChars(utf8ToWide(text)));
    else
        SetDlgItemTextA(window, identifier, utf8ToAnsi(text).c_str());
}

std::string getItemText(HWND window, int identifier) {
    constexpr size_t kLimit = 1048576;
    // The buffer doubles from 1024 up to 524288 units. A text that fills a buffer exactly (1023 of
    // 1024) may have been cut, so it is read again at double the size.
    for (size_t size = 1024; size < kLimit; size *= 2) {
        if (hasWideCalls()) {
            std::vector<char16_t> buffer(size);
            const UINT length = wideCalls().GetDlgItemTextW(window, identifier, wideChars(buffer.data()), int(size));
            if (length < size - 1) return wideToUtf8(std::u16string_view(buffer.data(), length));
        } else {
            std::vector<char> buffer(size);
            const UINT length = GetDlgItemTextA(window, identifier, buffer.data(), int(size));
            if (length < size - 1) return ansiToUtf8(std::string_view(buffer.data(), length));
        }
    }
    return {};
}

namespace {

// Kana, the ideographs, their punctuation and the full- and half-width forms.
bool isJapanese(char16_t c) {
    return (c >= 0x3000 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xFF00 && c <= 0xFFEF);
}

// Given with the Japanese set only: where no face of that name exists the system
// still picks one by the set.
constexpr char kJapaneseFace[] = "MS UI Gothic";

} // namespace

BYTE wizardCharSet(const MessageTable& messages, BYTE systemCharSet) {
    // The first Japanese character in any message decides. With none, or an empty table, the
    // system's set is kept.
    for (size_t i = 0; i < MessageTable::size(); ++i)
        for (char16_t c : utf8ToWide(messages[i]))
            if (isJapanese(c)) return SHIFTJIS_CHARSET;
    return systemCharSet;
}

HFONT createWizardFont(uint32_t pointSize, const MessageTable& messages) {
    const int points = pointSize ? int(pointSize) : 9;
    CreatedDc dc(CreateCompatibleDC(nullptr));
    // Points become pixels at the display's density: 9 points at 96 pixels per inch give 12. A
    // positive height is matched against the character cell.
    const int height = MulDiv(points, GetDeviceCaps(dc.get(), LOGPIXELSY), 72);
    BYTE systemCharSet = DEFAULT_CHARSET;
    // The default font of a fresh memory context gives the system's own character set. If it
    // cannot be read, DEFAULT_CHARSET stays.
    const HGDIOBJ current = GetCurrentObject(dc.get(), OBJ_FONT);
    if (hasWideCalls()) {
        LOGFONTW font{};
        if (wideCalls().GetObjectW(current, sizeof font, &font)) systemCharSet = font.lfCharSet;
    } else {
        LOGFONTA font{};
        if (GetObjectA(current, sizeof font, &font)) systemCharSet = font.lfCharSet;
    }
    dc.reset();
    const BYTE charSet = wizardCharSet(messages, systemCharSet);
    // Without a face name the system picks a face by the character set alone.
    const char* face = charSet == SHIFTJIS_CHARSET ? kJapaneseFace : nullptr;
    if (hasWideCalls())
        return wideCalls().CreateFontW(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, charSet, 0, 0, 0, 0,
                                       face ? wideChars(utf8ToWide(face)) : nullptr);
    return CreateFontA(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, charSet, 0, 0, 0, 0, face);
}

HFONT& wizardFont() {
    // It starts null. Callers assign through the returned reference, and the one variable lasts
    // for the whole process.
    static HFONT font = nullptr;
    return font;
}

} // namespace zrk

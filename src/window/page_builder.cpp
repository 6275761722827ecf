// The parts every wizard page shares, laid out by arithmetic on the client size, the
// common button size and the measured extents of the texts.
#include "window/page_builder.h"

#include "text/call_wrappers_win32.h"
#include "window/controls.h"

namespace zrk {

namespace {

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
// Tab stops at the edits too, or a user without a mouse could not reach them.
constexpr DWORD kEditStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL;

} // namespace

PageBuilder::PageBuilder(HWND parent, HFONT font, int32_t width, int32_t height, const MessageTable& messages)
    : parent_(parent), font_(font), width_(width), height_(height), messages_(messages) {
    // The window is cleared first, so the previous page's controls are gone before this page's are
    // made.
    clearPage(parent_);
    dc_.reset(CreateCompatibleDC(nullptr));
    // The wizard font is selected into a memory context, so every extent below is measured in the
    // font the controls will use.
    oldFont_ = selectObject(dc_.get(), font);
    const ButtonSize buttons = measureButtons(dc_.get(), messages);
    buttonWidth_ = buttons.width;
    buttonHeight_ = buttons.height;
}

SIZE PageBuilder::extent(std::string_view text) const {
    SIZE size{};
    textExtent(dc_.get(), text, &size);
    return size;
}

int32_t PageBuilder::lineHeight() const {
    TEXTMETRICA metrics{};
    GetTextMetricsA(dc_.get(), &metrics);
    // One line's advance: the character height plus the font's suggested gap between lines.
    return metrics.tmHeight + metrics.tmExternalLeading;
}

HWND PageBuilder::control(DWORD exStyle, const char* cls, std::string_view text, DWORD style, int x, int y,
                          int w, int h, int id) const {
    return createControl(font_, exStyle, cls, text, style, x, y, w, h, parent_, id);
}

HWND PageBuilder::label(std::string_view text, int x, int y) const {
    const SIZE size = extent(text);
    // The label is sized exactly to its text's extent.
    return control(0, "STATIC", text, kLabelStyle, x, y, size.cx, size.cy, 0);
}

// The frame is 8 pixels in from each side. Its bottom at H - bh - 16 stays 8 pixels above the
// button row, which starts at H - bh - 8.
void PageBuilder::frame() const { etchedFrame(parent_, 8, 8, W() - 16, H() - bh() - 24); }

void PageBuilder::buttons(int firstId, std::string_view middleText, bool middleIsDefault) const {
    const int y = H() - bh() - 8;
    // Back and the middle button touch, and Cancel sits 8 pixels to their right and 8 from the
    // edge. With W 500 and bw 80 their left edges are 244, 324 and 412.
    control(0, "BUTTON", text(kTextBack), kButtonStyle, W() - 3 * bw() - 16, y, bw(), bh(), firstId);
    control(0, "BUTTON", middleText, kButtonStyle | (middleIsDefault ? BS_DEFPUSHBUTTON : 0),
            W() - 2 * bw() - 16, y, bw(), bh(), firstId + 1);
    control(0, "BUTTON", text(kTextCancel), kButtonStyle, W() - bw() - 8, y, bw(), bh(), firstId + 2);
}

int32_t PageBuilder::pathField(int32_t top, std::string_view caption, std::string_view path, int editId,
                               int browseId) const {
    // E is 7/4 of a digit's height and g half the caption's. M is the edit's inset from each side,
    // and B the browse width with one text height of margin on each side.
    const int32_t E = extent("0").cy * 7 / 4;
    const SIZE label = extent(caption);
    const int32_t g = label.cy / 2;
    const int32_t M = 2 * g + 24;
    const SIZE browse = extent(text(kTextBrowse));
    const int32_t B = browse.cx + 2 * browse.cy;
    // The box starts g below top, so the caption label placed at top straddles its edge. With g 8
    // and E 28 the box ends at top + 68, which is returned.
    etchedFrame(parent_, 24, top + g, W() - 48, E + 4 * g);
    control(0, "STATIC", caption, kLabelStyle | SS_CENTER, 24 + g, top, label.cx + 4, label.cy, 0);
    control(0, "BUTTON", text(kTextBrowse), kButtonStyle, W() - M - B, top + 3 * g, B, browse.cy * 7 / 4,
            browseId);
    control(WS_EX_CLIENTEDGE, "EDIT", path, kEditStyle, M, top + 3 * g, W() - 2 * M - B - 8, E, editId);
    return top + g + E + 4 * g;
}

void PageBuilder::finish(int focusId) const {
    InvalidateRect(parent_, nullptr, FALSE);
    if (focusId) SetFocus(GetDlgItem(parent_, focusId));
}

} // namespace zrk

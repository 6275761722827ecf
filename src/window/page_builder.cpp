// The parts every wizard page shares, laid out by arithmetic on the client size, the
// common button size and the measured extents of the texts.
#include "window/page_builder.h"

#include "text/call_wrappers_win32.h"
#include "window/controls.h"

namespace zrk {

namespace {

constexpr DWORD kLabelStyle = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButtonStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;

} // namespace

PageBuilder::PageBuilder(HWND parent, HFONT font, int32_t width, int32_t height, const MessageTable& messages)
    : parent_(parent), font_(font), width_(width), height_(height), messages_(messages) {
    clearPage(parent_);
    dc_.reset(CreateCompatibleDC(nullptr));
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
    return metrics.tmHeight + metrics.tmExternalLeading;
}

HWND PageBuilder::control(DWORD exStyle, const char* cls, std::string_view text, DWORD style, int x, int y, int w,
                          int h, int id) const {
    return createControl(font_, exStyle, cls, text, style, x, y, w, h, parent_, id);
}

HWND PageBuilder::label(std::string_view text, int x, int y) const {
    const SIZE size = extent(text);
    return control(0, "STATIC", text, kLabelStyle, x, y, size.cx, size.cy, 0);
}

void PageBuilder::frame() const { etchedFrame(parent_, 8, 8, W() - 16, H() - bh() - 24); }

void PageBuilder::buttons(int firstId, std::string_view middleText, bool middleIsDefault) const {
    const int y = H() - bh() - 8;
    control(0, "BUTTON", text(kTextBack), kButtonStyle, W() - 3 * bw() - 16, y, bw(), bh(), firstId);
    control(0, "BUTTON", middleText, kButtonStyle | (middleIsDefault ? BS_DEFPUSHBUTTON : 0), W() - 2 * bw() - 16, y,
            bw(), bh(), firstId + 1);
    control(0, "BUTTON", text(kTextCancel), kButtonStyle, W() - bw() - 8, y, bw(), bh(), firstId + 2);
}

void PageBuilder::finish(int focusId) const {
    InvalidateRect(parent_, nullptr, FALSE);
    if (focusId) SetFocus(GetDlgItem(parent_, focusId));
}

} // namespace zrk

// One build of a wizard page: clears the window, measures in the wizard font and
// places the frame, heading, footer and the three buttons every page has. Texts are
// given by message-table index or as they stand.
#pragma once

#include "platform/handle_traits_win32.h"
#include "startup/message_texts.h"

#include <cstdint>
#include <string_view>

namespace zrk {

class PageBuilder {
public:
    PageBuilder(HWND parent, HFONT font, int32_t width, int32_t height, const MessageTable& messages);
    PageBuilder(const PageBuilder&) = delete;
    PageBuilder& operator=(const PageBuilder&) = delete;

    int32_t W() const { return width_; }
    int32_t H() const { return height_; }
    int32_t bw() const { return buttonWidth_; }
    int32_t bh() const { return buttonHeight_; }
    HWND parent() const { return parent_; }
    const std::string& text(MessageText index) const { return messages_[index]; }

    SIZE extent(std::string_view text) const;
    SIZE extent(MessageText index) const { return extent(text(index)); }
    int32_t lineHeight() const;

    HWND control(DWORD exStyle, const char* cls, std::string_view text, DWORD style, int x, int y, int w,
                 int h, int id) const;
    HWND label(std::string_view text, int x, int y) const;
    HWND label(MessageText index, int x, int y) const { return label(text(index), x, y); }

    void frame() const;
    void heading(std::string_view text) const { label(text, 24, 24); }
    void heading(MessageText index) const { heading(text(index)); }
    void footer(std::string_view text) const { label(text, 24, H() - bh() - extent(text).cy - 32); }
    void footer(MessageText index) const { footer(text(index)); }

    // The three buttons of every page; `firstId` is the left one's identifier.
    void buttons(int firstId, std::string_view middleText, bool middleIsDefault) const;
    void buttons(int firstId, MessageText middleText, bool middleIsDefault) const {
        buttons(firstId, text(middleText), middleIsDefault);
    }

    // A path in a group box: the caption on its top edge at `top`, the edit and its
    // browse button inside. Returns the box's bottom.
    int32_t pathField(int32_t top, std::string_view caption, std::string_view path, int editId,
                      int browseId) const;

    void disable(int id) const { EnableWindow(GetDlgItem(parent_, id), FALSE); }
    void finish(int focusId) const;

private:
    HWND parent_;
    HFONT font_;
    int32_t width_, height_;
    const MessageTable& messages_;
    int32_t buttonWidth_ = 0, buttonHeight_ = 0;
    // Declared in this order so the font is selected back out before the context goes.
    CreatedDc dc_;
    Selection oldFont_;
};

} // namespace zrk

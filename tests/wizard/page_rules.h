// Rules any sound page layout keeps, checked over the child controls of a window as
// they stand: inside the client area, clear of each other, their texts not clipped.
// Shared by the tests of the combining wizard's pages and of the maker's.
#pragma once

#include "platform/windows_api.h"

#include <string>
#include <vector>

namespace zrk::testing {

struct Child {
    HWND handle;
    int id;
    std::string cls;
    DWORD style, exStyle;
    RECT rect;    // client coordinates of the wizard
    RECT client;  // the control's own client area (inside any edge)
    std::string text;
    bool enabled;

    DWORD kind() const { return style & (cls == "BUTTON" ? BS_TYPEMASK : SS_TYPEMASK); }
    bool isFrame() const { return cls == "STATIC" && (kind() == SS_GRAYFRAME || kind() == SS_WHITEFRAME); }
    bool isRadio() const {
        return cls == "BUTTON" && (kind() == BS_AUTORADIOBUTTON || kind() == BS_RADIOBUTTON);
    }
};

std::vector<Child> children(HWND parent);
// For failure messages: which control.
std::string describe(const Child& c);
const Child* find(const std::vector<Child>& list, int id);

void expectInsideClient(const std::vector<Child>& controls, const RECT& client);
// Frames only draw lines: a control either lies within a frame or clear of it, except a
// group box's caption, which sits on its top edge.
void expectNoOverlaps(const std::vector<Child>& controls);
// Measured in `font` independently of the page code.
void expectTextsFit(const std::vector<Child>& controls, HFONT font);

} // namespace zrk::testing

// The layout rules, measured with the system's own text calls.
#include "page_rules.h"

#include "platform/handle_traits_win32.h"
#include "text/utf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace zrk::testing {
namespace {

// True when inner lies wholly within outer with shared edges allowed, so a control flush against
// the client area's right edge (right == outer.right) still passes.
bool inside(const RECT& inner, const RECT& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}
bool intersect(const RECT& a, const RECT& b) {
    RECT both;
    // IntersectRect returns nonzero only for a non-empty overlap, so two rects that merely share
    // an edge (a.right == b.left) do not count as intersecting; the overlap rect itself is thrown
    // away.
    return IntersectRect(&both, &a, &b) != 0;
}

// A button draws its text without the access-key marks: "&&" shows one '&', a lone '&' none.
std::string withoutAccessMarks(const std::string& text) {
    std::string shown;
    // Worked example: "Save && &Exit" skips the first '&' of the pair and copies the second, then
    // skips the lone '&' before E, giving "Save & Exit".
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') ++i;  // the mark; of "&&" the second stays
        // A lone '&' at the very end moves i past the last character, and this bound keeps it from
        // being read.
        if (i < text.size()) shown += text[i];
    }
    return shown;
}

// A context with the wizard's font, measuring independently of the page code.
class Measure {
public:
    // Members are constructed in declaration order, so dc_ must stay declared before selected_:
    // the font is selected into the memory DC during construction.
    explicit Measure(HFONT font)
        : dc_(CreateCompatibleDC(nullptr)), selected_(selectObject(dc_.get(), font)) {}
    SIZE extent(const std::string& text) const {
        // The wide call counts UTF-16 units, so the length passed is wide.size(), not the UTF-8
        // byte count.
        const std::u16string wide = utf8ToWide(text);
        SIZE size{};
        GetTextExtentPoint32W(dc_.get(), reinterpret_cast<const wchar_t*>(wide.c_str()), int(wide.size()),
                              &size);
        return size;
    }
    // What a static text needs when it wraps at `width`, as the control draws it.
    RECT wrapped(const std::string& text, int width) const {
        const std::u16string wide = utf8ToWide(text);
        RECT r{0, 0, width, 0};
        // With DT_CALCRECT nothing is drawn; r.bottom becomes the height of the wrapped lines, and
        // r.right can grow past width when one word does not fit, so callers check both edges.
        DrawTextW(dc_.get(), reinterpret_cast<const wchar_t*>(wide.c_str()), int(wide.size()), &r,
                  DT_CALCRECT | DT_WORDBREAK | DT_EXPANDTABS);
        return r;
    }
    // Callers use tmHeight as one line's height and tmAveCharWidth as the gap after a check glyph.
    TEXTMETRICW metrics() const {
        TEXTMETRICW m{};
        GetTextMetricsW(dc_.get(), &m);
        return m;
    }

private:
    CreatedDc dc_;
    Selection selected_;
};

} // namespace

std::vector<Child> children(HWND parent) {
    std::vector<Child> result;
    // Only direct children are visited, in z-order from the first child, until GW_HWNDNEXT returns
    // null.
    for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
        Child c{};
        c.handle = child;
        c.id = GetDlgCtrlID(child);
        char cls[64] = {};
        GetClassNameA(child, cls, sizeof cls);
        c.cls = cls;
        // Class names are upper-cased so the rules can compare against "STATIC", "EDIT" and
        // "BUTTON" whatever case the system reports.
        std::transform(c.cls.begin(), c.cls.end(), c.cls.begin(), ::toupper);
        c.style = DWORD(GetWindowLongA(child, GWL_STYLE));
        c.exStyle = DWORD(GetWindowLongA(child, GWL_EXSTYLE));
        GetWindowRect(child, &c.rect);
        // GetWindowRect gives screen coordinates; a null source maps the rect's two corners, laid
        // out as two POINTs, into the parent's client coordinates, so rect compares directly with
        // the parent's client rect.
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c.rect), 2);
        // The client rect starts at 0,0, so its right and bottom are the width and height left
        // inside any border.
        GetClientRect(child, &c.client);
        wchar_t text[512] = {};
        // Texts longer than 511 UTF-16 units are cut by the buffer; the zeroed buffer keeps an
        // empty text empty.
        GetWindowTextW(child, text, 512);
        c.text = wideToUtf8(reinterpret_cast<const char16_t*>(text));
        c.enabled = IsWindowEnabled(child) != 0;
        result.push_back(c);
    }
    return result;
}

// For example a button with id 12 and text Next gives BUTTON 12 "Next".
std::string describe(const Child& c) { return c.cls + " " + std::to_string(c.id) + " \"" + c.text + "\""; }

// Returns the first match in z-order, so a later child with the same id is never found; null when
// none has the id.
const Child* find(const std::vector<Child>& list, int id) {
    for (const Child& c : list)
        if (c.id == id) return &c;
    return nullptr;
}

void expectInsideClient(const std::vector<Child>& controls, const RECT& client) {
    for (const Child& c : controls) EXPECT_TRUE(inside(c.rect, client)) << describe(c);
}

// Each pair of non-frame children is compared once (j starts past i); frames are left out of that
// pairwise test and handled below.
void expectNoOverlaps(const std::vector<Child>& list) {
    for (size_t i = 0; i < list.size(); ++i) {
        const Child& a = list[i];
        if (a.isFrame()) continue;
        for (size_t j = i + 1; j < list.size(); ++j) {
            const Child& b = list[j];
            if (b.isFrame()) continue;
            EXPECT_FALSE(intersect(a.rect, b.rect)) << describe(a) << " and " << describe(b);
        }
        for (const Child& frame : list) {
            // Only gray frames are checked against what they touch; white frames take part in
            // neither check.
            if (!frame.isFrame() || frame.kind() != SS_GRAYFRAME || !intersect(a.rect, frame.rect)) continue;
            // Worked example: frame (10,50,200,150) and a static at (20,42,80,58): 42 < 50 < 58,
            // 20 > 10 and 80 < 200, so it passes as the caption even though it crosses the frame's
            // top.
            const bool caption = a.cls == "STATIC" && a.rect.top < frame.rect.top &&
                                 a.rect.bottom > frame.rect.top && a.rect.left > frame.rect.left &&
                                 a.rect.right < frame.rect.right;
            EXPECT_TRUE(inside(a.rect, frame.rect) || caption) << describe(a);
        }
    }
}

void expectTextsFit(const std::vector<Child>& controls, HFONT font) {
    const Measure measure(font);
    const TEXTMETRICW metrics = measure.metrics();
    // A check box or radio button draws its glyph, then a gap, then the text.
    const int glyph = GetSystemMetrics(SM_CXMENUCHECK) + metrics.tmAveCharWidth;
    // Only radio buttons get the glyph allowance; every other button, check boxes included, is
    // allowed 2 * edge, that is four SM_CXEDGE widths, beside its text.
    const int edge = 2 * GetSystemMetrics(SM_CXEDGE);
    for (const Child& c : controls) {
        // Sizes come from the client rect, so a control's border is already taken off.
        const int w = c.client.right, h = c.client.bottom;
        if (c.cls == "EDIT") {
            // An edit's text is not measured, only that one line of the font fits its height.
            EXPECT_LE(metrics.tmHeight, h) << "edit " << c.id;
        } else if (c.cls == "STATIC" && !c.text.empty()) {
            // The text is wrapped at the control's own width, as a static control wraps it;
            // statics without text are skipped.
            const RECT need = measure.wrapped(c.text, w);
            EXPECT_LE(need.right, w) << describe(c);
            EXPECT_LE(need.bottom, h) << describe(c);
        } else if (c.cls == "BUTTON") {
            // Marks are removed because the button draws without them: "&Next" is measured as
            // "Next".
            const SIZE text = measure.extent(withoutAccessMarks(c.text));
            EXPECT_LE(text.cx + (c.isRadio() ? glyph : 2 * edge), w) << describe(c);
            EXPECT_LE(text.cy, h) << describe(c);
        }
    }
}

} // namespace zrk::testing

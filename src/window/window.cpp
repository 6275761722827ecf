// Window: class registration, the shared window procedure, the message loop and
// the sizing helpers.
#include "window/window.h"

#include "error/error_reporter.h"

#include "text/call_wrappers_win32.h"
#include "text/utf.h"
#include "text/wide_calls_win32.h"

#include <algorithm>
#include <cstdio>

namespace zrk {

namespace {

// A size the system refuses (a tracking limit) must not loop for ever.
constexpr int kSizeAttempts = 8;

// Kinds 1 to 6 give stock or system brushes, which are never deleted. Any other kind gives none,
// so the class paints no background of its own.
HBRUSH backgroundBrush(int32_t kind) {
    switch (kind) {
    case 1: return static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    case 2: return static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH));
    case 3: return static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    case 4: return static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
    case 5: return static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    case 6: return GetSysColorBrush(COLOR_BTNFACE);
    default: return nullptr;
    }
}

void appendHexBytes(std::string& out, uint64_t value) {
    char digits[3];
    for (int i = 0; i < 8; ++i) {
        // The lowest byte comes first, eight bytes of two digits each: 0x1234 gives 3412 followed
        // by twelve zeros.
        std::snprintf(digits, sizeof digits, "%02x", unsigned(value >> (8 * i)) & 0xFF);
        out += digits;
    }
}

// Our windows are wide (class registered, messages fetched, dispatched and defaulted
// with the W calls) whenever the system has them: through the ANSI calls, typed text
// passes the ANSI code page and anything outside it arrives as '?' or mangled bytes.
LRESULT defaultProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return hasWideCalls() ? DefWindowProcW(window, message, wParam, lParam)
                          : DefWindowProcA(window, message, wParam, lParam);
}

void dispatch(const MSG& message) {
    if (hasWideCalls())
        DispatchMessageW(&message);
    else
        DispatchMessageA(&message);
}

BOOL getMessage(MSG& message) {
    return hasWideCalls() ? GetMessageW(&message, nullptr, 0, 0) : GetMessageA(&message, nullptr, 0, 0);
}

} // namespace

POINT fitPosition(const RECT& work, const RECT& windowRect, bool centred) {
    const LONG w = windowRect.right - windowRect.left;
    const LONG h = windowRect.bottom - windowRect.top;
    LONG x = windowRect.left, y = windowRect.top;
    if (centred) {
        // The window is centred in the work area, then right and bottom are clamped before left
        // and top, so a window larger than the area keeps its top-left corner inside it. With an
        // area from 0 to 1000 and a centred width of 1200, x goes -100, then -200, then 0.
        x = work.left + (work.right - work.left - w) / 2;
        y = work.top + (work.bottom - work.top - h) / 2;
    }
    if (x + w > work.right) x = work.right - w;
    if (y + h > work.bottom) y = work.bottom - h;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    return POINT{x, y};
}

std::string derivedClassName(const std::string& name) {
    static const char digits[] = "0123456789abcdef";
    // Every byte of the UTF-8 name becomes two hex digits, so any name gives a plain ASCII class
    // name: "A" gives UTF8_41.
    std::string result = "UTF8_";
    for (unsigned char c : name) {
        result += digits[c >> 4];
        result += digits[c & 15];
    }
    return result;
}

std::string uniqueWindowName(uint32_t processId, const void* object) {
    std::string name;
    // The process id comes first, zero-extended, then the object's address, each as 16 digits with
    // the lowest byte first. The 32 digits differ for every live Window across running processes.
    appendHexBytes(name, processId);
    // Sign-extended, as a 32-bit address is widened to a signed 64-bit value.
    appendHexBytes(name, uint64_t(int64_t(intptr_t(object))));
    return name;
}

Window::Window()
    : icon_(LoadIconA(nullptr, MAKEINTRESOURCEA(32512))), smallIcon_(icon_),
      cursor_(LoadCursorA(nullptr, MAKEINTRESOURCEA(32512))) {}

Window::~Window() { destroy(); }

LRESULT CALLBACK Window::windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // lpCreateParams sits at the same place in the wide and the ANSI record.
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        auto* object = static_cast<Window*>(created->lpCreateParams);
        // The object passed as create's last argument is stored in the window before
        // CreateWindowEx returns, so later messages during creation already reach it. Messages
        // that come before WM_NCCREATE find no object and get default handling.
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(object));
        if (object) object->window_ = window;
    }
    auto* object = reinterpret_cast<Window*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (!object || object->failed_) return defaultProcedure(window, message, wParam, lParam);
    try {
        // A result of 0 from the handlers or from onDefaultMessage means handled and becomes the
        // result. A handler may throw an int32_t to return that value instead. Anything else falls
        // through to default handling.
        if (object->dispatchToHandlers(window, message, wParam, lParam) == 0) return 0;
        if (object->onDefaultMessage(window, message, wParam, lParam) == 0) return 0;
    } catch (int32_t result) {
        return result;
    } catch (...) {
        // Nothing may unwind into the system's frames that called us. The failure ends
        // the program as the entry point's last resort does: the box, then the loop ends
        // with 0. Handlers stay out meanwhile, so a timer cannot stack box upon box.
        object->failed_ = true;
        reportCurrentException();
        PostQuitMessage(0);
        return 0;
    }
    return defaultProcedure(window, message, wParam, lParam);
}

int32_t Window::onDefaultMessage(HWND, UINT message, WPARAM, LPARAM) {
    // Only a top-level window's destruction ends the loop, with exit code 0. A child's destruction
    // passes on to default handling.
    if (message == WM_DESTROY && parent_ == nullptr) {
        PostQuitMessage(0);
        return 0;
    }
    return 1;
}

int32_t Window::dispatchToHandlers(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // The first handler added for the message answers alone, so later ones for the same message
    // never run. A nonzero result becomes 1, which lets default handling follow.
    for (const MessageHandler& handler : handlers_)
        if (handler.message == message)
            return handler.function(window, message, wParam, lParam) == 0 ? 0 : 1;
    return 1;
}

int32_t Window::translateAndDispatch() {
    MSG& msg = current_;
    // Wheel messages go to the focused window. Here they are redirected to the child under the
    // pointer, and dropped when the pointer lies outside the client area. They skip accelerators,
    // dialog keys and TranslateMessage.
    if (msg.message == WM_MOUSEWHEEL) {
        const HWND under = WindowFromPoint(msg.pt);
        if (under && IsChild(window_, under)) msg.hwnd = under;
        POINT point = msg.pt;
        ScreenToClient(window_, &point);
        RECT client{};
        GetClientRect(window_, &client);
        if (point.x < client.left || point.x >= client.right || point.y < client.top ||
            point.y >= client.bottom)
            return 1;
        dispatch(msg);
        return 1;
    }
    const bool wide = hasWideCalls();
    // Accelerators are tried before dialog navigation, so an accelerator key wins over the
    // dialog's own use of it. IsWindow guards against a dialog handle that was already destroyed.
    if (accelerators_ && (wide ? TranslateAcceleratorW(window_, accelerators_, &msg)
                               : TranslateAcceleratorA(window_, accelerators_, &msg)))
        return 1;
    if (dialog_ && IsWindow(dialog_) &&
        (wide ? IsDialogMessageW(dialog_, &msg) : IsDialogMessageA(dialog_, &msg)))
        return 1;
    TranslateMessage(&msg);
    dispatch(msg);
    return 1;
}

HWND Window::create(HINSTANCE instance, HWND parent, const std::string& name, int showCommand) {
    instance_ = instance;
    parent_ = parent;
    if (className_.empty()) className_ = derivedClassName(name);

    if (!registerClass()) return nullptr;

    if (title_.empty()) title_ = name;
    const HWND created = createWindowEx(extendedStyle_, className_, title_, style_, x_, y_, width_,
                                        height_, parent, menuOrId_, instance, this);
    window_ = created;
    if (!created) return nullptr;
    if (!parent) {
        // Only top-level windows are grown to their minimum sizes, and that happens before
        // placement, so the fit to the work area sees the grown size.
        if (applyMinWindowSize_) enforceMinWindowSize();
        if (applyMinClientSize_) enforceMinClientSize();
        fitToWorkArea();
    }
    ShowWindow(created, showCommand);
    UpdateWindow(created);
    return created;
}

ATOM Window::registerClass() const {
    const HBRUSH brush = backgroundBrush(backgroundKind_);
    if (hasWideCalls()) {
        // The UTF-16 strings live until RegisterClassExW returns; an empty menu name registers no
        // menu.
        const std::u16string className = utf8ToWide(className_), menuName = utf8ToWide(menuName_);
        WNDCLASSEXW windowClass{sizeof windowClass, classStyle_, &Window::windowProcedure, 0, 0, instance_,
                                icon_, cursor_, brush, menuName_.empty() ? nullptr : wideChars(menuName),
                                wideChars(className), smallIcon_};
        return RegisterClassExW(&windowClass);
    }
    WNDCLASSEXA windowClass{sizeof windowClass, classStyle_, &Window::windowProcedure, 0, 0, instance_,
                            icon_, cursor_, brush, menuName_.empty() ? nullptr : menuName_.c_str(),
                            className_.c_str(), smallIcon_};
    return RegisterClassExA(&windowClass);
}

HWND Window::createUnique(HINSTANCE instance, HWND parent, int showCommand) {
    return create(instance, parent, uniqueWindowName(GetCurrentProcessId(), this), showCommand);
}

HWND Window::createNamed(HINSTANCE instance, const std::string& name, int showCommand) {
    return create(instance, nullptr, name, showCommand);
}

void Window::releaseBackBuffer() {
    backDC_.reset();
    backBitmap_.reset();
}

BOOL Window::destroy() {
    releaseBackBuffer();
    // Unregistering fails while any window of the class still exists, and that result is returned.
    window_ = nullptr;
    if (hasWideCalls()) return UnregisterClassW(wideChars(utf8ToWide(className_)), instance_);
    return UnregisterClassA(className_.c_str(), instance_);
}

int32_t Window::pumpPending() {
    // Peeking without removal only asks whether a message waits, and GetMessage then takes it. A 0
    // means the quit message was taken and left in current_ for exitCode; a 1 means the queue ran
    // empty.
    while (hasWideCalls() ? PeekMessageW(&current_, nullptr, 0, 0, PM_NOREMOVE)
                          : PeekMessageA(&current_, nullptr, 0, 0, PM_NOREMOVE)) {
        if (getMessage(current_) == 0) return 0;
        translateAndDispatch();
    }
    return 1;
}

int32_t Window::runMessageLoop() {
    // GetMessage gives -1 on a bad argument; only 0 (the quit message) ends the loop.
    while (getMessage(current_) != 0) translateAndDispatch();
    return 0;
}

// The quit message's wParam, as PostQuitMessage set it, is meaningful once a loop has taken that
// message.
int32_t Window::exitCode() { return int32_t(current_.wParam); }

void Window::setDialogWindow(HWND dialog) { dialog_ = dialog; }

void Window::addHandler(UINT message, HandlerFunction function) {
    handlers_.push_back(MessageHandler{message, function});
}

void Window::removeHandler(UINT message, HandlerFunction function) {
    std::erase_if(handlers_, [&](const MessageHandler& h) {
        return h.message == message && h.function == function;
    });
}

int32_t Window::applyInitialClientSize() {
    // width_ and height_ are taken as the client size. With either left at CW_USEDEFAULT nothing
    // changes and 1 is returned.
    if (width_ != int32_t(CW_USEDEFAULT) && height_ != int32_t(CW_USEDEFAULT))
        return setClientSize(width_, height_);
    return 1;
}

int32_t Window::setClientSize(int32_t width, int32_t height) {
    for (int attempt = 0; attempt < kSizeAttempts; ++attempt) {
        RECT outer{}, client{};
        GetWindowRect(window_, &outer);
        GetClientRect(window_, &client);
        const LONG cw = client.right - client.left, ch = client.bottom - client.top;
        if (cw == width && ch == height) return fitToWorkArea();
        // The outer size grows by the client shortfall: a client of 400 by 300 wanted at 500 by
        // 300, in an outer 416 by 339, gives 516 by 339. The client is measured again after each
        // move, and 0 means no attempt matched.
        MoveWindow(window_, outer.left, outer.top, outer.right - outer.left + (width - cw),
                   outer.bottom - outer.top + (height - ch), TRUE);
    }
    return 0;
}

int32_t Window::fitToWorkArea() {
    RECT work{}, outer{};
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
    GetWindowRect(window_, &outer);
    const POINT at = fitPosition(work, outer, centred_ != 0);
    return MoveWindow(window_, at.x, at.y, outer.right - outer.left, outer.bottom - outer.top, TRUE);
}

int32_t Window::enforceMinWindowSize() {
    RECT outer{};
    GetWindowRect(window_, &outer);
    // Each side only grows to its minimum and never shrinks.
    MoveWindow(window_, outer.left, outer.top, std::max<LONG>(outer.right - outer.left, minWindowWidth_),
               std::max<LONG>(outer.bottom - outer.top, minWindowHeight_), TRUE);
    return 1;
}

int32_t Window::enforceMinClientSize() {
    for (int attempt = 0; attempt < kSizeAttempts; ++attempt) {
        RECT outer{}, client{};
        GetWindowRect(window_, &outer);
        GetClientRect(window_, &client);
        const LONG cw = client.right - client.left, ch = client.bottom - client.top;
        // The window grows only by the shortfall and stops once both minimums are met. It returns
        // 1 even if the attempts run out.
        if (cw >= minClientWidth_ && ch >= minClientHeight_) break;
        MoveWindow(window_, outer.left, outer.top,
                   outer.right - outer.left + std::max<LONG>(0, minClientWidth_ - cw),
                   outer.bottom - outer.top + std::max<LONG>(0, minClientHeight_ - ch), TRUE);
    }
    return 1;
}

int32_t Window::createBackBuffer() {
    releaseBackBuffer();
    const WindowDc windowDC = windowDc(window_);
    backDC_.reset(CreateCompatibleDC(windowDC.get()));
    // The bitmap is made compatible with the window's context rather than the memory one, whose
    // own default bitmap is one-bit. It is as large as the primary screen.
    backBitmap_.reset(CreateCompatibleBitmap(windowDC.get(), GetSystemMetrics(SM_CXSCREEN),
                                             GetSystemMetrics(SM_CYSCREEN)));
    SelectObject(backDC_.get(), backBitmap_.get());
    return 1;
}

HDC Window::backBufferDC() { return backDC_.get(); }

int32_t Window::paintBackBuffer(HDC target) {
    if (!backDC_) return 0;
    RECT client{};
    GetClientRect(window_, &client);
    // The top-left, client-sized part of the buffer is copied, and 0 is returned when there is no
    // buffer.
    BitBlt(target, 0, 0, client.right - client.left, client.bottom - client.top, backDC_.get(), 0, 0,
           SRCCOPY);
    return 1;
}

} // namespace zrk

// The maker's window handlers: its commands, the close question while it makes, the
// progress line's timer and files dropped onto the window.
#pragma once

#include "platform/windows_api.h"
#include "thread/task_thread.h"

#include <cstdint>
#include <string>

namespace zrk::maker {

int32_t makerCommandHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t makerCloseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t makerTimerHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
int32_t makerDropHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Enter in a field presses the page's middle button while it is enabled.
int32_t makerDefaultButtonHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Takes `path` as the file to split and shows the file page with it.
void chooseInput(HWND window, const std::string& path);

TaskThread& makingThread();

} // namespace zrk::maker

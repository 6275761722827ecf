// The wizard's command numbers beyond its buttons' identifiers, and its window
// handlers and two threads.
#pragma once

#include "platform/windows_api.h"
#include "thread/loop_thread.h"
#include "thread/task_thread.h"

#include <cstdint>
#include <string>

namespace zrk {

class Window;

enum WizardCommand : int {
    CMD_SHOW_INTRO = 28,
    CMD_SHOW_OUTPUT_FOLDER = 29,
    CMD_SHOW_READY = 30,
    CMD_START_COMBINE = 31,
    CMD_SHOW_FINISHED = 32,
    CMD_SHOW_DECRYPTION = 33,
};

// Registered for WM_COMMAND; always handled (0).
int32_t wizardCommandHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registered for WM_CLOSE: 0 keeps the window, 1 lets it be destroyed. A close
// confirmed during the combine waits for the job to stop and post WM_CLOSE again.
int32_t wizardCloseHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Registered for WM_TIMER: ends the process when a confirmed close has waited for the
// combine to stop for kStopTimeoutMs.
int32_t wizardTimerHandler(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
inline constexpr UINT_PTR kStopTimer = 1;
inline constexpr UINT kStopTimeoutMs = 30000;

TaskThread& combineThread();
LoopThread& animationThread();
// The animation thread's step: one frame of the bar under animationLock.
void animationThreadStep(uintptr_t window);
// Creates the configured `window` under `name`, fits it to the screen, shows it and
// starts its animation thread; false when the window cannot be created.
bool openWizardWindow(Window& window, HINSTANCE instance, const std::string& name);

} // namespace zrk

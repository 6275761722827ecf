// Progress bar drawing, redrawn at most ten times a second.
#include "progress_bar.h"

#include <cstdio>

#include "console.h"

namespace zrk::tool {

// Draws a bar 30 columns wide; a total of 0 counts as complete. Example: 150 of 400 after 2 s
// gives a fraction of 0.375, so 11 '#' and 19 '.', 37%, 75 bytes/s shown as 0.0 MB/s. The time
// left is 250/75 s, truncated to 3 s, shown as "0:03".
std::string progressLine(const std::string& label, uint64_t done, uint64_t total, double seconds) {
    constexpr int kWidth = 30;
    const double fraction = total == 0 ? 1.0 : double(done) / double(total);
    const int filled = int(fraction * kWidth);
    std::string bar(size_t(filled), '#');
    bar.resize(kWidth, '.');
    const double rate = seconds > 0 ? double(done) / seconds : 0;
    // Stays "--:--" while the rate is 0, before any time has passed or any byte is done.
    char left[32] = "--:--";
    if (rate > 0 && done < total) {
        const uint64_t s = uint64_t(double(total - done) / rate);
        std::snprintf(left, sizeof left, "%u:%02u", unsigned(s / 60), unsigned(s % 60));
    } else if (done >= total) {
        std::snprintf(left, sizeof left, "0:00");
    }
    // snprintf cuts the line at 255 characters.
    char line[256];
    std::snprintf(line, sizeof line, "%s [%s] %3d%%  %7.1f MB/s  %s left", label.c_str(), bar.c_str(),
                  int(fraction * 100), rate / 1e6, left);
    return line;
}

std::string redrawText(const std::string& line, size_t drawnWidth, bool escapes) {
    // Without escapes, spaces cover what is left of a longer line drawn before.
    if (escapes) return "\r" + line + "\x1b[K";
    return "\r" + line + std::string(drawnWidth > line.size() ? drawnWidth - line.size() : 0, ' ');
}

ProgressBar::ProgressBar(std::string label)
    : label_(std::move(label)),
      enabled_(stderrIsTerminal()),
      escapes_(stderrDrawsEscapes()),
      start_(Clock::now()),
      lastDraw_(start_) {}

// Finishing here ends the line even when an exception leaves the bar's scope.
ProgressBar::~ProgressBar() { finish(); }

void ProgressBar::update(uint64_t done, uint64_t total) {
    if (!enabled_) return;
    const Clock::time_point now = Clock::now();
    // The first draw and a complete one (done reaching total) are never skipped, so the bar always
    // ends showing 100%.
    if (drawn_ && done < total && now - lastDraw_ < std::chrono::milliseconds(100)) return;
    lastDraw_ = now;
    draw(done, total);
}

void ProgressBar::draw(uint64_t done, uint64_t total) {
    const double seconds = std::chrono::duration<double>(Clock::now() - start_).count();
    const std::string line = progressLine(label_, done, total, seconds);
    std::fputs(redrawText(line, drawnWidth_, escapes_).c_str(), stderr);
    drawnWidth_ = line.size();
    std::fflush(stderr);
    drawn_ = true;
}

void ProgressBar::finish() {
    if (!drawn_) return;
    std::fputs("\n", stderr);
    std::fflush(stderr);
    drawn_ = false;
    drawnWidth_ = 0;
    // Restarting the clock makes a later bar's rate and time left count from here.
    start_ = Clock::now();
}

} // namespace zrk::tool
